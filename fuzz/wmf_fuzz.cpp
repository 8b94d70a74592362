// libFuzzer target: any bytes as a placeable Windows metafile, drawn when accepted.
#include "picture_fuzz.inc"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return fuzzPicture(data, size, "wmf"); }
