// A fresh temporary folder per test, removed with everything in it when the test ends.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

namespace optiloom::test {

// Owns one folder made by mkdtemp; copying is deleted so only one object removes it.
class TempDir {
public:
    TempDir() {
        // mkdtemp overwrites the XXXXXX in the buffer with a unique suffix, so pattern then names
        // the created folder.
        std::string pattern = (std::filesystem::temp_directory_path() / "optiloom-test-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            throw std::runtime_error("mkdtemp failed");
        }
        m_path = pattern;
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    ~TempDir() {
        // The error_code overload keeps the destructor from throwing; a failed removal is ignored.
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
    }

    const std::filesystem::path& path() const { return m_path; }
    // The folder with a trailing separator, as the application folder is written.
    std::filesystem::path appDir() const { return m_path / ""; }

    // Creates missing parent folders and replaces any existing file; returns the full path
    // written.
    std::filesystem::path write(const std::filesystem::path& relative, std::string_view bytes) const {
        const std::filesystem::path target = m_path / relative;
        std::filesystem::create_directories(target.parent_path());
        std::ofstream out(target, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return target;
    }

    // A missing or unopenable file gives an empty string.
    std::string read(const std::filesystem::path& relative) const {
        std::ifstream in(m_path / relative, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

private:
    std::filesystem::path m_path;
};

} // namespace optiloom::test
