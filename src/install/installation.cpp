/*
 * Finds the installed product by reading values under its registry key below the local-machine
 * root. ReadRegistryString and ReadRegistryDword open the key through OpenKey, which closes it on
 * every return, query one value and hand back the platform's error code. DiscoverInstallation
 * builds the key name, reads the program folder, the edition and the setup build in that order,
 * and presets each field so that a failed read leaves its default. It copies the setup build into
 * the part table and looks up the edition's package file name.
 */
#include "install/installation.h"

#include <cstring>

#include "base/allocation.h"
#include "platform/little_endian.h"

namespace qdbupd {

namespace {

constexpr char kProgramFolderValue[] = "Pelnor4ProgramFolder";
constexpr char kProductValue[] = "Product";
constexpr char kSetupVersionValue[] = "SetupVersion";
constexpr char kSetupSubfolder[] = "\\setup\\";
constexpr char kDefaultProduct[] = "ed_alpha";
constexpr char kDefaultOemProduct[] = "oem";

// Closes the key on every path out of a read.
class OpenKey {
 public:
  uint32_t Open(platform::RegistryRoot root, const std::string& subKey) {
    return platform::OpenRegistryKey(root, subKey.c_str(), &key_);
  }
  ~OpenKey() { platform::CloseRegistryKey(key_); }
  OpenKey() = default;
  OpenKey(const OpenKey&) = delete;
  OpenKey& operator=(const OpenKey&) = delete;

  platform::RegistryKey get() const { return key_; }

 private:
  platform::RegistryKey key_ = nullptr;
};

std::string InstallationKey(const RunOptions& options) {
  std::string key = kProductKeyPrefix;
  // Example: OEM name "x" gives kProductKeyPrefix + "x\\" + "4.0"; without OEM mode it is
  // kProductKeyPrefix + "4.0".
  if (options.IsOem()) key += options.oemName + "\\";
  return key + kProductKeyVersion;
}

}  // namespace

uint32_t ReadRegistryString(platform::RegistryRoot root, const std::string& subKey,
                            const char* valueName, std::string* text) {
  OpenKey key;
  uint32_t error = key.Open(root, subKey);
  if (error != platform::kErrorSuccess) return error;
  uint32_t size = 0;
  // The first query passes a null buffer to learn only the data size, so the buffer can be
  // allocated to fit.
  error = platform::QueryRegistryValue(key.get(), valueName, nullptr, &size);
  if (error != platform::kErrorSuccess) return error;
  HeapBlock block = AllocateBlock(size);
  char* data = reinterpret_cast<char*>(block.get());
  if (!data) return platform::kErrorNotEnoughMemory;
  // size goes in as the buffer's capacity and comes back as the number of bytes written.
  error = platform::QueryRegistryValue(key.get(), valueName, data, &size);
  if (error == platform::kErrorSuccess) {
    // Stored text need not end in a NUL: take everything up to the first NUL, or all size bytes
    // when there is none.
    const void* nul = std::memchr(data, '\0', size);
    size_t length = nul ? static_cast<size_t>(static_cast<const char*>(nul) - data) : size;
    text->assign(data, length);
  }
  return error;
}

uint32_t ReadRegistryDword(platform::RegistryRoot root, const std::string& subKey,
                           const char* valueName, int32_t* number) {
  OpenKey key;
  uint32_t error = key.Open(root, subKey);
  if (error != platform::kErrorSuccess) return error;
  // Zeroed so that data shorter than four bytes leaves the high bytes zero: the two bytes 0x34
  // 0x12 read as 0x1234.
  unsigned char data[4] = {0, 0, 0, 0};
  uint32_t size = sizeof data;
  error = platform::QueryRegistryValue(key.get(), valueName, data, &size);
  if (error == platform::kErrorSuccess) {
    *number = static_cast<int32_t>(LoadLittleEndian32(data));
  }
  return error;
}

std::string PackageFileNameFor(const std::string& product) {
  // Linear search through the table; the first exact match wins.
  for (const EditionPackage& edition : kEditionPackages) {
    if (product == edition.product) return edition.fileName;
  }
  return std::string();
}

bool DiscoverInstallation(const RunOptions& options, InstallInfo* info, PartTable* table) {
  const auto root = platform::RegistryRoot::kLocalMachine;
  info->registryKey = InstallationKey(options);

  // Read errors are not kept: what was not read leaves the preset default,
  // and the defaults alone decide.
  info->programFolder.clear();
  (void)ReadRegistryString(root, info->registryKey, kProgramFolderValue, &info->programFolder);
  // No folder means not installed; nothing further is read and setupFolder keeps its old value.
  if (info->programFolder.empty()) return false;
  // Taken as it stands: a folder ending in a backslash gets a second one.
  info->setupFolder = info->programFolder + kSetupSubfolder;

  info->product.clear();
  (void)ReadRegistryString(root, info->registryKey, kProductValue, &info->product);
  if (info->product.empty()) {
    // In OEM mode an unread edition falls back to the OEM edition code instead of the standard
    // one.
    info->product = options.IsOem() ? kDefaultOemProduct : kDefaultProduct;
  }

  info->setupVersion = kNoVersion;
  (void)ReadRegistryDword(root, info->registryKey, kSetupVersionValue, &info->setupVersion);
  // Copied before the -1 check so that the package reader, which compares FORB entries with
  // installedSetupVersion, sees the value even when the build was not found.
  table->installedSetupVersion = info->setupVersion;
  if (info->setupVersion == kNoVersion) return false;

  // An unknown edition gives an empty file name, yet discovery still returns true.
  info->packageFileName = PackageFileNameFor(info->product);
  return true;
}

}  // namespace qdbupd
