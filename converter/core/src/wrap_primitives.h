#pragma once
// What the platform files of running calcwrap (wrap_posix.cpp,
// wrap_win32.cpp, wrap_web.cpp) give the shared source, wrap.cpp.

#include <string_view>

namespace caisson {

// Why calcwrap was sought in no folder at all, for DescribeSearch.
std::string_view WhyNowhereSought();

}  // namespace caisson
