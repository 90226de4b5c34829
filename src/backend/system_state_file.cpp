#include "backend/system_state_file.hpp"

#include <time.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <utility>

#include "backend/core_engine.hpp"
#include "backend/engine_factory.hpp"
#include "circuit/quantum_circuit.hpp"
#include "engine/engine_state_format.hpp"
#include "foundation/binary_io.hpp"
#include "foundation/exceptions.hpp"
#include "foundation/file_system.hpp"

namespace zentrix {

namespace {

// The head opens with the same tag as the engine's section.
const std::string kFileKindTag = kEngineStateTag;
const std::string kFormatVersion1 = "00.01.000";
const std::string kFormatVersion2 = "00.02.000";
constexpr uint64_t kEndOfHead = 4;

const char* const kBadBitCounts = "Invalid number of qubits or classical bits described";

// Bytes of the smallest register entry (size and empty name) and of a layout entry.
constexpr uint64_t kLeastRegisterEntryBytes = 4 + 9;
constexpr uint64_t kLayoutEntryBytes = 8;
// Far below what the engine's section holds per qubit (a site of two
// components, bond values, two index entries): a bound no real file reaches,
// which keeps a damaged qubit count from making a huge engine.
constexpr uint64_t kLeastSectionBytesPerQubit = 64;
// The section after the engine's: this mark and a checksum of every byte before
// the section. Readers that predate it stop at the engine's end and never see it;
// files written before it end with the engine's section.
constexpr uint64_t kChecksumMark = 0x4d55534b43454843;  // "CHECKSUM", little-endian
constexpr uint64_t kChecksumSectionBytes = 16;

// FNV-1a over the first `bytes` bytes of the stream, read from its start.
uint64_t ChecksumOf(std::ifstream& in, uint64_t bytes) {
  uint64_t hash = 0xcbf29ce484222325;
  in.clear();
  in.seekg(0);
  char block[1 << 16];
  while (bytes > 0 && in) {
    const auto want = static_cast<std::streamsize>(std::min<uint64_t>(bytes, sizeof block));
    in.read(block, want);
    const std::streamsize got = in.gcount();
    for (std::streamsize k = 0; k < got; ++k) {
      hash ^= static_cast<unsigned char>(block[k]);
      hash *= 0x100000001b3;
    }
    bytes -= static_cast<uint64_t>(got);
    if (got < want) break;
  }
  if (bytes != 0) FailRead(in);
  return hash;
}

// After the engine's section: nothing (a file written before the checksum), or
// exactly the checksum section, whose checksum must match what precedes it.
void CheckEndOfFile(std::ifstream& in) {
  const std::streamoff engineEnd = in.tellg();
  in.seekg(0, std::ios::end);
  const std::streamoff fileEnd = in.tellg();
  if (engineEnd < 0 || fileEnd < engineEnd) FailRead(in);
  const auto left = static_cast<uint64_t>(fileEnd - engineEnd);
  if (left == 0) return;
  if (left != kChecksumSectionBytes) throw RunTimeError("Invalid file provided.");
  in.seekg(engineEnd);
  const auto mark = ReadBinaryValue<uint64_t>(in);
  const auto stored = ReadBinaryValue<uint64_t>(in);
  if (mark != kChecksumMark) throw RunTimeError("Invalid file provided.");
  if (ChecksumOf(in, static_cast<uint64_t>(engineEnd)) != stored) throw RunTimeError(kEngineStateInconsistent);
}

// ---------------------------------------------------------------- writing

uint64_t StringFieldBytes(const std::string& text) { return 8 + text.size() + 1; }

template <class RegisterPtr>
std::vector<StoredRegister> StoredRegisters(const std::vector<RegisterPtr>& registers) {
  std::vector<StoredRegister> stored;
  stored.reserve(registers.size());
  for (const RegisterPtr& reg : registers) stored.push_back({reg->size, reg->name});
  return stored;
}

SystemStateHead HeadOf(const QuantumCircuit& circuit, bool doublePrecision) {
  SystemStateHead head;
  head.name = circuit.name;
  head.global_phase = circuit.global_phase;
  head.qubits = circuit.total_qubits;
  head.clbits = static_cast<int64_t>(circuit.num_clbits);
  head.quantum = StoredRegisters(circuit.quantum_registers);
  head.ancilla = StoredRegisters(circuit.ancilla_registers);
  head.classical = StoredRegisters(circuit.classical_registers);
  head.final_layout = circuit.final_layout;
  head.double_precision = doublePrecision;
  return head;
}

// Date and time of the save from one reading of the local clock, so the two agree.
std::pair<std::string, std::string> LocalDateAndTime() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char date[32];
  char time[16];
  std::strftime(date, sizeof date, "%m/%d/%Y", &local);
  std::strftime(time, sizeof time, "%H:%M", &local);
  return {date, time};
}

// Fields 1 to 19 together: where the engine's section begins.
uint64_t HeadBytes(const SystemStateHead& head, const std::string& date, const std::string& time) {
  uint64_t bytes = StringFieldBytes(kFileKindTag) + StringFieldBytes(kFormatVersion2) + StringFieldBytes(date) +
                   StringFieldBytes(time) + 8 + StringFieldBytes(head.name) + 8 + 8 + 8;
  for (const auto* list : {&head.quantum, &head.ancilla, &head.classical}) {
    bytes += 8;
    for (const StoredRegister& reg : *list) bytes += 4 + StringFieldBytes(reg.name);
  }
  bytes += 8 + kLayoutEntryBytes * head.final_layout.size();
  return bytes + 8 + 8;
}

void WriteRegisters(std::ofstream& out, const std::vector<StoredRegister>& registers) {
  WriteBinaryValue<uint64_t>(out, registers.size());
  for (const StoredRegister& reg : registers) {
    WriteBinaryValue<int32_t>(out, reg.size);
    WriteBinaryString(out, reg.name);
  }
}

void WriteHead(std::ofstream& out, const SystemStateHead& head) {
  const auto [date, time] = LocalDateAndTime();
  WriteBinaryString(out, kFileKindTag);
  WriteBinaryString(out, kFormatVersion2);
  WriteBinaryString(out, date);
  WriteBinaryString(out, time);
  WriteBinaryValue<uint64_t>(out, HeadBytes(head, date, time));
  WriteBinaryString(out, head.name);
  WriteBinaryValue<double>(out, head.global_phase);
  WriteBinaryValue<int64_t>(out, head.qubits);
  WriteBinaryValue<int64_t>(out, head.clbits);
  WriteRegisters(out, head.quantum);
  WriteRegisters(out, head.ancilla);
  WriteRegisters(out, head.classical);
  WriteBinaryValue<uint64_t>(out, head.final_layout.size());
  WriteBinaryBytes(out, head.final_layout.data(), kLayoutEntryBytes * head.final_layout.size());
  WriteBinaryValue<uint64_t>(out, head.double_precision ? 1 : 0);
  WriteBinaryValue<uint64_t>(out, kEndOfHead);
}

// ---------------------------------------------------------------- reading

// Reads the head of an open file, knowing how many bytes the file holds, so
// that no count read from it is believed beyond what the file can contain.
class HeadReader {
 public:
  explicit HeadReader(std::ifstream& in) : in_(in) {
    in_.seekg(0, std::ios::end);
    const std::streamoff end = in_.tellg();
    in_.seekg(0, std::ios::beg);
    if (end < 0 || in_.fail()) FailRead(in_);
    end_ = static_cast<uint64_t>(end);
  }

  std::ifstream& Stream() { return in_; }

  uint64_t BytesLeft() {
    const std::streamoff at = in_.tellg();
    if (at < 0 || static_cast<uint64_t>(at) > end_) FailRead(in_);
    return end_ - static_cast<uint64_t>(at);
  }

  // A count of entries of at least entryBytes each; more than the rest of the
  // file can hold is a read past its end.
  uint64_t ReadCount(uint64_t entryBytes) {
    const uint64_t count = ReadBinaryValue<uint64_t>(in_);
    if (count > BytesLeft() / entryBytes) FailRead(in_);
    return count;
  }

  void ReadFileKindTag() {
    // Any other length is refused before anything more is read.
    const std::streampos start = in_.tellg();
    if (ReadBinaryValue<uint64_t>(in_) != kFileKindTag.size()) throw RunTimeError(kEngineStateTagMismatch);
    in_.seekg(start);
    if (ReadBinaryString(in_) != kFileKindTag) throw RunTimeError(kEngineStateTagMismatch);
  }

  std::vector<StoredRegister> ReadRegisters() {
    std::vector<StoredRegister> registers(ReadCount(kLeastRegisterEntryBytes));
    for (StoredRegister& reg : registers) {
      reg.size = ReadBinaryValue<int32_t>(in_);
      reg.name = ReadBinaryString(in_);
    }
    return registers;
  }

  std::vector<int64_t> ReadLayout() {
    std::vector<int64_t> layout(ReadCount(kLayoutEntryBytes));
    ReadBinaryBytes(in_, layout.data(), kLayoutEntryBytes * layout.size());
    return layout;
  }

 private:
  std::ifstream& in_;
  uint64_t end_ = 0;
};

// Sum of register sizes in 64 bits; -1 when a size is negative.
int64_t SizeTotal(const std::vector<StoredRegister>& registers) {
  int64_t total = 0;
  for (const StoredRegister& reg : registers) {
    if (reg.size < 0) return -1;
    total += reg.size;
  }
  return total;
}

void CheckBitCounts(HeadReader& reader, const SystemStateHead& head) {
  const int64_t quantum = SizeTotal(head.quantum);
  const int64_t ancilla = SizeTotal(head.ancilla);
  const int64_t classical = SizeTotal(head.classical);
  if (quantum < 0 || ancilla < 0 || classical < 0) throw RunTimeError(kEngineStateInconsistent);
  if (quantum + ancilla != head.qubits || classical != head.clbits) throw RunTimeError(kBadBitCounts);
  if (head.clbits > kLargestRestoredClbits) throw RunTimeError(kBadBitCounts);
  // More qubits than the rest of the file has sites for: the section would be read past its end.
  if (static_cast<uint64_t>(head.qubits) > reader.BytesLeft() / kLeastSectionBytesPerQubit) {
    FailRead(reader.Stream());
  }
}

// A final layout renumbers qubits: distinct entries 0 .. L-1, L at most the qubit count.
void CheckStoredFinalLayout(const std::vector<int64_t>& layout, int64_t qubits) {
  const auto length = static_cast<int64_t>(layout.size());
  if (length > qubits) throw RunTimeError(kEngineStateInconsistent);
  std::vector<bool> seen(layout.size(), false);
  for (int64_t entry : layout) {
    if (entry < 0 || entry >= length || seen[static_cast<size_t>(entry)]) throw RunTimeError(kEngineStateInconsistent);
    seen[static_cast<size_t>(entry)] = true;
  }
}

std::string PrecisionWord(bool doublePrecision) { return doublePrecision ? "double" : "single"; }

// Fields 1 to 19 (17 for format 1), checked as they come.
SystemStateHead ReadHead(HeadReader& reader, bool doublePrecisionSet) {
  std::ifstream& in = reader.Stream();
  reader.ReadFileKindTag();
  const std::string version = ReadBinaryString(in);
  if (version == kFormatVersion1) {
    if (!doublePrecisionSet) {
      throw RunTimeError(
          "You are restoring from a system state generated in double precision. Set the backend for double "
          "precision.");
    }
  } else if (version != kFormatVersion2) {
    throw RunTimeError("Invalid file provided. File version is not supported.");
  }
  ReadBinaryString(in);            // date
  ReadBinaryString(in);            // time
  ReadBinaryValue<uint64_t>(in);   // head size

  SystemStateHead head;
  head.name = ReadBinaryString(in);
  head.global_phase = ReadBinaryValue<double>(in);
  head.qubits = ReadBinaryValue<int64_t>(in);
  head.clbits = ReadBinaryValue<int64_t>(in);
  head.quantum = reader.ReadRegisters();
  head.ancilla = reader.ReadRegisters();
  head.classical = reader.ReadRegisters();
  CheckBitCounts(reader, head);
  head.final_layout = reader.ReadLayout();
  CheckStoredFinalLayout(head.final_layout, head.qubits);

  if (version == kFormatVersion1) return head;
  const uint64_t precision = ReadBinaryValue<uint64_t>(in);
  const uint64_t current = doublePrecisionSet ? 1 : 0;
  if (precision != current) {
    throw RunTimeError("Invalid file provided. Precision Mismatch. Backend is set to " +
                       PrecisionWord(doublePrecisionSet) + " precision, whereas the provided file is " +
                       PrecisionWord(precision == 1) +
                       " precision. Set the precision in the 'ZentrixProvider.get_backend' API");
  }
  head.double_precision = precision == 1;
  if (ReadBinaryValue<uint64_t>(in) != kEndOfHead) throw RunTimeError("Invalid file provided.");
  return head;
}

template <class Register>
std::vector<std::shared_ptr<Register>> MakeRegisters(const std::vector<StoredRegister>& stored) {
  std::vector<std::shared_ptr<Register>> registers;
  registers.reserve(stored.size());
  for (const StoredRegister& reg : stored) registers.push_back(std::make_shared<Register>(reg.size, reg.name));
  return registers;
}

// Gives the circuit its registers and bit layout. A refused register name
// puts everything back; the new registers then return their shares of the
// running totals as they go.
void InstallRegisters(QuantumCircuit& circuit, const SystemStateHead& head) {
  auto quantum = MakeRegisters<QuantumRegister>(head.quantum);
  auto ancilla = MakeRegisters<AncillaRegister>(head.ancilla);
  auto classical = MakeRegisters<ClassicalRegister>(head.classical);
  std::vector<int64_t> qubitUsed(static_cast<size_t>(head.qubits), 0);
  std::vector<int64_t> clbitValues(static_cast<size_t>(head.clbits), 0);

  const auto swapAll = [&] {
    circuit.quantum_registers.swap(quantum);
    circuit.ancilla_registers.swap(ancilla);
    circuit.classical_registers.swap(classical);
    circuit.qubit_used.swap(qubitUsed);
    circuit.clbit_values.swap(clbitValues);
  };
  const int64_t totalBefore = circuit.total_qubits;
  const uint64_t qubitsBefore = circuit.num_qubits;
  const uint64_t clbitsBefore = circuit.num_clbits;
  swapAll();
  circuit.total_qubits = head.qubits;
  circuit.num_qubits = static_cast<uint64_t>(head.qubits);
  circuit.num_clbits = static_cast<uint64_t>(head.clbits);
  try {
    circuit.LayoutRegisters();
  } catch (...) {
    swapAll();
    circuit.total_qubits = totalBefore;
    circuit.num_qubits = qubitsBefore;
    circuit.num_clbits = clbitsBefore;
    throw;
  }
}

}  // namespace

void WriteSystemStateFile(const std::string& path, const QuantumCircuit& circuit, CoreEngine& record) {
  if (!CreateDirectoryIfMissing(path)) throw RunTimeError("Unable to create the path: " + path);
  std::ofstream out(path, std::ios::out | std::ios::binary | std::ios::trunc);
  if (!out.is_open()) throw RunTimeError("Unable to open the file: " + path);
  // The precision of the engine that holds the state, not the current setting.
  WriteHead(out, HeadOf(circuit, record.Kind().double_precision));
  record.Engine().SaveSystemState(out);
  // A close that cannot flush the last bytes leaves a file no reader accepts.
  out.close();
  if (out.fail()) throw RunTimeError("Error writing to file.");
  // The checksum of what was written, read back, closes the file.
  std::ifstream written(path, std::ios::in | std::ios::binary | std::ios::ate);
  const std::streamoff length = written.tellg();
  if (!written.is_open() || length < 0) throw RunTimeError("Error writing to file.");
  const uint64_t checksum = ChecksumOf(written, static_cast<uint64_t>(length));
  written.close();
  std::ofstream tail(path, std::ios::out | std::ios::binary | std::ios::app);
  WriteBinaryValue<uint64_t>(tail, kChecksumMark);
  WriteBinaryValue<uint64_t>(tail, checksum);
  tail.close();
  if (tail.fail()) throw RunTimeError("Error writing to file.");
}

void ReadSystemStateFile(QuantumCircuit& circuit, const std::string& path, const std::string& name) {
  ReadSystemStateFile(circuit, path, name, ProcessRunSettings().Snapshot());
}

void ReadSystemStateFile(QuantumCircuit& circuit, const std::string& path, const std::string& name,
                         const RunSettings& settings) {
  // A folder opens as a stream on Linux but holds no bytes to read.
  std::error_code ignored;
  std::ifstream in;
  if (!std::filesystem::is_directory(path, ignored)) in.open(path, std::ios::in | std::ios::binary);
  if (!in.is_open()) throw RunTimeError("Unable to open the file: " + path);
  HeadReader reader(in);
  const SystemStateHead head = ReadHead(reader, settings.double_precision);

  // The engine reads its section into a state of the stored size; the
  // circuit changes only once the whole file has been accepted.
  EngineRequest request;
  request.num_qubits = static_cast<size_t>(head.qubits);
  request.num_clbits = static_cast<size_t>(head.clbits);
  request.first_measurement = -1;
  request.global_phase = head.global_phase;
  std::shared_ptr<CoreEngine> record = MakeCoreEngine(request, settings);
  record->Engine().ResetToZeroState(circuit.max_bond_dimension);
  record->Engine().LoadSystemState(in);
  CheckEndOfFile(in);
  record->KeepSavedState();

  std::string restoredName = name.empty() ? head.name : name;
  std::vector<int64_t> finalLayout = head.final_layout;
  InstallRegisters(circuit, head);
  circuit.global_phase = head.global_phase;
  circuit.name = std::move(restoredName);
  circuit.final_layout = std::move(finalLayout);
  circuit.restored_engine = record;
  circuit.AttachEngine(record);
  circuit.restored_state = true;
}

}  // namespace zentrix
