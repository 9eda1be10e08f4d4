#pragma once
#include "platform/runtime_types.h"

// The SHA-1 digest of the bytes as 40 lower-case hexadecimal digits.
Text Sha1Hex(const ByteBuffer& bytes);
