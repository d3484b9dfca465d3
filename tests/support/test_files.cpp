#include "support/test_files.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <system_error>

#include "platform/whole_file.h"

namespace qdbupd::test_support {

namespace fs = std::filesystem;

TempDir::TempDir() {
  static std::atomic<unsigned> counter{0};
  std::random_device random;
  fs::path base = fs::temp_directory_path();
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::ostringstream name;
    name << "qdbupd-test-" << random() << "-" << counter++;
    fs::path candidate = base / name.str();
    std::error_code error;
    if (fs::create_directory(candidate, error)) {
      path_ = candidate.make_preferred().string();
      return;
    }
  }
  ADD_FAILURE() << "cannot make a temporary folder in " << base.string();
}

TempDir::~TempDir() {
  if (path_.empty()) return;
  std::error_code error;
  fs::remove_all(path_, error);
}

std::string TempDir::File(const std::string& name) const {
  return (fs::path(path_) / fs::path(name)).make_preferred().string();
}

void WriteFile(const std::string& path, const std::string& bytes) {
  fs::path target(path);
  std::error_code error;
  if (target.has_parent_path()) fs::create_directories(target.parent_path(), error);
  std::ofstream out(target, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (!out) ADD_FAILURE() << "cannot write " << path;
}

std::string ReadFile(const std::string& path) {
  std::string bytes;
  (void)platform::ReadFileToString(path, &bytes);  // emptied on failure
  return bytes;
}

std::string BuildMachinePath(const std::string& path) {
#if defined(_WIN32)
  std::string result = (!path.empty() && path[0] == '/') ? "Z:" + path : path;
  for (char& c : result) {
    if (c == '/') c = '\\';
  }
  return result;
#else
  return path;
#endif
}

std::string HexOf(const void* bytes, size_t count) {
  static const char kDigits[] = "0123456789abcdef";
  std::string text;
  for (size_t i = 0; i < count; ++i) {
    const unsigned char byte = static_cast<const unsigned char*>(bytes)[i];
    text += kDigits[byte >> 4];
    text += kDigits[byte & 0xF];
  }
  return text;
}

std::string TestNameOf(const char* text) {
  std::string name;
  for (const char* p = text; *p; ++p) {
    name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
  }
  return name;
}

void CopyTestFile(const std::string& from, const std::string& to) {
  std::error_code error;
  fs::copy_file(fs::path(from), fs::path(to), fs::copy_options::overwrite_existing, error);
  if (error) ADD_FAILURE() << "cannot copy " << from << " to " << to << ": " << error.message();
}

}  // namespace qdbupd::test_support
