// A library in the program folder that provides no module interface at all.
extern "C" __attribute__((visibility("default"))) int NotAModule_answer() {
    return 42;
}
