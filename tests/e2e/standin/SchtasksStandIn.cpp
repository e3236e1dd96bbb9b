// A stand-in for Task Scheduler's schtasks.exe, put in its place in a test
// prefix: it records each command line it is given, after its own name, as
// a line of C:\schtasks-standin.log, and answers as it is told by
// C:\schtasks-standin-fails.txt: a line there that the arguments begin
// with ("/Change", "/Create") is refused once (status 1) and taken off the
// list; everything else passes (status 0). It registers nothing.
#include <windows.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string Utf8(const std::wstring& text) {
  const int size = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  std::string bytes(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), bytes.data(), size, nullptr, nullptr);
  return bytes;
}

// The command line after the program's own name (quoted or not).
std::wstring Arguments() {
  std::wstring line = GetCommandLineW();
  std::size_t at = 0;
  if (!line.empty() && line[0] == L'"') {
    at = line.find(L'"', 1);
    at = at == std::wstring::npos ? line.size() : at + 1;
  } else {
    at = line.find(L' ');
    if (at == std::wstring::npos) at = line.size();
  }
  while (at < line.size() && line[at] == L' ') ++at;
  return line.substr(at);
}

}  // namespace

int main() {
  const std::string arguments = Utf8(Arguments());
  std::ofstream("C:\\schtasks-standin.log", std::ios::app) << arguments << "\n";
  std::vector<std::string> fails;
  {
    std::ifstream list("C:\\schtasks-standin-fails.txt");
    for (std::string line; std::getline(list, line);) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (!line.empty()) fails.push_back(line);
    }
  }
  for (std::size_t i = 0; i < fails.size(); ++i) {
    if (arguments.compare(0, fails[i].size(), fails[i]) != 0) continue;
    fails.erase(fails.begin() + static_cast<std::ptrdiff_t>(i));
    std::ofstream list("C:\\schtasks-standin-fails.txt", std::ios::trunc);
    for (const std::string& line : fails) list << line << "\n";
    return 1;
  }
  return 0;
}
