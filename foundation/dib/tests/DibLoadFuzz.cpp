// Preset files and skin packages carry BMP and raw images from other users: any bytes must be
// refused or read without touching memory past their end.
#include <cstddef>
#include <cstdint>

#include "foundation/dib/YDibDC.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    YDibDC dib;
    if (dib.LoadBmp(data, size)) dib.ToBmpBlob();
    if (dib.LoadRaw(data, size)) dib.GetRawSize();
    return 0;
}
