// A fresh temporary directory that is the current directory for the life of the object,
// so that a test's data files never meet another test's.
#pragma once

#include <filesystem>
#include <string>

namespace kalmira::testing {

class TempDirectory {
 public:
  TempDirectory();
  ~TempDirectory();
  TempDirectory(const TempDirectory&) = delete;
  TempDirectory& operator=(const TempDirectory&) = delete;

  const std::filesystem::path& Path() const { return path_; }
  // Writes bytes to a file of the directory (replacing it).
  void Write(const std::string& name, const std::string& bytes) const;
  // The file's bytes, or an empty text when it does not exist.
  std::string Read(const std::string& name) const;

 private:
  std::filesystem::path path_;
  std::filesystem::path previous_;
};

// A second temporary directory that is not the current one: the place outside the data
// folder that links lead to in the tests. Removed with everything in it.
class OutsideFolder {
 public:
  OutsideFolder();
  ~OutsideFolder();
  OutsideFolder(const OutsideFolder&) = delete;
  OutsideFolder& operator=(const OutsideFolder&) = delete;

  // The absolute path of a file in it, written with bytes.
  std::string File(const std::string& name, const std::string& bytes) const;
  std::string Read(const std::string& name) const;
  const std::filesystem::path& Path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace kalmira::testing
