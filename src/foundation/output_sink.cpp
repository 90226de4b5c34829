#include "foundation/output_sink.hpp"

#include <atomic>
#include <cstdio>

namespace zentrix {

namespace {
std::atomic<UserPrinter> installed_printer{nullptr};
}  // namespace

void InstallUserPrinter(UserPrinter printer) { installed_printer.store(printer); }

void PrintToUser(std::string_view text) {
  UserPrinter printer = installed_printer.load();
  if (printer != nullptr && printer(text)) return;
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
}

}  // namespace zentrix
