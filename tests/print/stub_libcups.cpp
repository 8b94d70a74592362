// A library named as libcups that has none of its functions: found first
// through LD_LIBRARY_PATH, it stands for a print library that is broken or of
// another make.
extern "C" {
int einstufung_not_libcups = 1;
}
