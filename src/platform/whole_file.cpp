#include "platform/whole_file.h"

namespace qdbupd::platform {

namespace {

// The one name a file of this process takes beside its target until it
// is renamed over it.
std::string NameBeside(const std::string& path) {
  return path + ".qdbupd-" + std::to_string(ProcessId());
}

}  // namespace

uint32_t WriteStringToFileSync(const std::string& path, std::string_view bytes) {
  uint32_t error = 0;
  DurableFile file;
  const bool written = file.Create(path, &error) &&
                       file.Append(bytes.data(), bytes.size(), &error) && file.Commit(&error);
  return written ? 0 : error;
}

uint32_t CopyFileDurably(const std::string& from, const std::string& to, bool* fromFailed) {
  if (fromFailed != nullptr) *fromFailed = false;
  uint32_t error = 0;
  DurableFile file;
  const bool copied =
      file.Create(to, &error) && file.AppendFile(from, &error, fromFailed) && file.Commit(&error);
  return copied ? 0 : error;
}

uint32_t ReplaceFileDurably(const std::string& path, const FileWriter& write, bool replace) {
  uint32_t error = 0;
  DurableFile file;
  const bool replaced = file.Create(NameBeside(path), &error) && write(&file, &error) &&
                        file.CommitAs(path, replace, &error);
  return replaced ? 0 : error;
}

bool DurableFile::CommitAs(const std::string& target, bool replace, uint32_t* error) {
  const std::string committed = path_;
  if (!Commit(error)) return false;
  *error = MoveFileDurably(committed, target, replace);
  if (*error == 0) return true;
  Remove(committed);
  return false;
}

}  // namespace qdbupd::platform
