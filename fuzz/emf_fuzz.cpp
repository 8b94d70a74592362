// libFuzzer target: any bytes as an enhanced metafile, drawn when accepted.
#include "picture_fuzz.inc"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return fuzzPicture(data, size, "emf"); }
