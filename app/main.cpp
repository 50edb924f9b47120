#include <cstdio>

#include "tintara/Tintara.h"

int main() {
    CTintara tone;
    unsigned char r, g, b;
    tone.GetRGB(440.0, &r, &g, &b);
    std::printf("vtn_voice: A4 is colour %d,%d,%d\n", r, g, b);
    return 0;
}
