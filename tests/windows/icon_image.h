// An icon resource's image as the icon format keeps it: PNG, or a 32-bit
// device-independent bitmap of twice the height (colour rows bottom-up,
// then the mask).
#pragma once

#include <optional>
#include <string>

#include "image.h"

std::optional<Image> decodeIconImage(const std::string& bytes);
