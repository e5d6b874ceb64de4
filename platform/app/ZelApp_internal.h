// The path rules of ZelApp, open to tests.
#pragma once

#include <string>

namespace ZelAppDetail {

/// The executable's path from /proc/self/exe ("" when it can't be read, logged).
std::string getExecutablePath();

/// For an executable at <bundle>/Contents/MacOS/<exe>: <bundle>/Contents/Frameworks when that folder holds
/// `frameworkName` (e.g. "ZelRunner.framework"); otherwise "".
std::string findFrameworksFolder(const std::string &executablePath, const char *frameworkName);

/// The bundle's name without ".app" when the executable is in <name>.app/Contents/MacOS, else the executable's file
/// name.
std::string applicationNameFor(const std::string &executablePath);

} // namespace ZelAppDetail
