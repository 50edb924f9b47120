// Unmangled and exported, so that the loader test can resolve it by name.
extern "C" __attribute__((visibility("default"))) int vtn_test_answer() {
    return 42;
}
