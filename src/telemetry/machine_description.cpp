/*
 * Collects the machine texts of the usage records from POSIX calls, /proc/cpuinfo and a sysfs
 * file. Each reader returns an empty string when its source fails, so one missing source never
 * stops the others.
 */
#include "telemetry/machine_description.hpp"

#include <pwd.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <array>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace zentrix {

namespace {

std::string Trimmed(const std::string& text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  // An empty or all-whitespace line gives the empty text.
  if (first == std::string::npos) return {};
  const auto last = text.find_last_not_of(" \t\r\n");
  return text.substr(first, last - first + 1);
}

std::string FirstLineOf(const char* path) {
  std::ifstream file(path);
  std::string line;
  std::getline(file, line);
  return Trimmed(line);
}

// The value of the first "key : value" line of /proc/cpuinfo with that key.
std::string CpuInfoValue(const std::string& key) {
  std::ifstream file("/proc/cpuinfo");
  std::string line;
  while (std::getline(file, line)) {
    const auto colon = line.find(':');
    if (colon != std::string::npos && Trimmed(line.substr(0, colon)) == key)
      return Trimmed(line.substr(colon + 1));
  }
  return {};
}

std::string HostName() {
  std::array<char, 256> name{};
  // Passing one byte less than the zeroed buffer keeps a final zero byte, so the copy is
  // terminated even if the name is truncated.
  if (gethostname(name.data(), name.size() - 1) != 0) return {};
  return name.data();
}

// From the password database, not from the environment.
std::string UserName() {
  long size = sysconf(_SC_GETPW_R_SIZE_MAX);
  // sysconf gives -1 when it has no suggested size; 16384 bytes is used then.
  std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 16384);
  passwd entry{};
  passwd* found = nullptr;
  if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr)
    return {};
  return found->pw_name;
}

std::string OperatingSystem() {
  utsname names{};
  if (uname(&names) != 0) return {};
  return std::string(names.sysname) + " " + names.release;
}

}  // namespace

MachineDescription GatherMachineDescription() {
  MachineDescription machine;
  // hardware_concurrency gives 0 when the count is unknown, which is then sent as "0".
  machine.hardware_concurrency = std::to_string(std::thread::hardware_concurrency());
  machine.sdk_version = ZENTRIX_VERSION;
  machine.operating_system = OperatingSystem();
  machine.host_name = HostName();
  machine.user_name = UserName();
  machine.board_number = FirstLineOf("/sys/class/dmi/id/board_name");
  machine.processor_name = CpuInfoValue("model name");
  const std::string speed = CpuInfoValue("cpu MHz");
  // A value such as 2400.000 becomes "2400.000 MHz"; a missing one stays empty rather than
  // becoming " MHz".
  machine.processor_speed = speed.empty() ? speed : speed + " MHz";
  return machine;
}

}  // namespace zentrix
