// pcsc-lite's driver interface; the header itself declares no C linkage.
#pragma once

extern "C" {
#include <ifdhandler.h>
#include <reader.h>
}
