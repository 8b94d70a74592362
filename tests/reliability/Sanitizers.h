// Whether this build runs under AddressSanitizer (and with it LeakSanitizer).
#pragma once

#if defined(__SANITIZE_ADDRESS__)
#define EINSTUFUNG_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define EINSTUFUNG_ASAN 1
#endif
#endif
#ifndef EINSTUFUNG_ASAN
#define EINSTUFUNG_ASAN 0
#endif

#if EINSTUFUNG_ASAN
#include <sanitizer/lsan_interface.h>
#endif
