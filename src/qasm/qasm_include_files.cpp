// The include search both QASM readers share.
#include <vector>

#include "foundation/exceptions.hpp"
#include "foundation/file_system.hpp"
#include "qasm/qasm_common.hpp"
#include "qasm/qasm_include_search.hpp"

namespace zentrix {

QASMCommon::IncludeOpening QASMCommon::OpenIncludeFile(const std::string& name, const std::string& includePath) {
  // A file that includes itself would otherwise open files until none can be opened.
  if (IncludeDepth() >= kMaxIncludeDepth) {
    CloseIncludeFiles();
    throw RunTimeError("Include nesting too deep: " + name);
  }
  const std::string includer = sourceReader ? sourceReader->fileName : std::string();
  auto reader = std::make_unique<QASMSourceReader>();
  for (const std::string& candidate : IncludeCandidates(name, includePath, includer)) {
    // A device, a pipe or a folder counts as a file that cannot be opened.
    if (!IsRegularFile(candidate)) continue;
    reader->fileStream.open(candidate, std::ios::in | std::ios::binary);
    if (reader->fileStream.is_open()) {
      reader->fileName = candidate;
      PushIncludeReader(std::move(reader));
      return IncludeOpening::Opened;
    }
    reader->fileStream.clear();
  }
  return IncludeOpening::NotFound;
}

}  // namespace zentrix
