#pragma once
// Terminal colours of the check reports. With `colour` off every function
// returns its text unchanged.
#include <cstdint>
#include <string>
#include <string_view>

namespace vorlane {

std::string paint_bold(bool colour, std::string_view text);
std::string paint_blue(bool colour, std::string_view text);
std::string paint_bold_yellow(bool colour, std::string_view text);
std::string paint_dim(bool colour, std::string_view text);
// Bold red for errors, bold yellow for warnings, blue for information, dim otherwise.
std::string paint_severity(bool colour, std::uint32_t severity, std::string_view text);

}  // namespace vorlane
