// Typed errors of the core; what() is the message the user sees.
#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>

namespace optiloom {

class Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
    // A short name of the kind of error, shown in the error report's details.
    virtual const char* kind() const noexcept { return "Error"; }
};

// A text that should have been a number, colour or truth value and is not.
class ConversionError : public Error {
public:
    using Error::Error;
    const char* kind() const noexcept override { return "Conversion error"; }
};

// A file or folder operation the system refused; names the path and the system's reason.
class FileError : public Error {
public:
    FileError(const std::string& action, const std::filesystem::path& path, const std::string& reason);
    const std::filesystem::path& path() const noexcept { return m_path; }
    const std::string& reason() const noexcept { return m_reason; }
    const char* kind() const noexcept override { return "File error"; }

private:
    std::filesystem::path m_path;
    std::string m_reason;
};

// A picture, animation or skin whose bytes cannot be decoded.
class DecodeError : public Error {
public:
    using Error::Error;
    const char* kind() const noexcept override { return "Decode error"; }
};

// An input refused because it is beyond a size limit that protects memory.
class LimitError : public Error {
public:
    using Error::Error;
    const char* kind() const noexcept override { return "Limit exceeded"; }
};

// The text of errno for a failed system call.
std::string SystemReason(int errorNumber);

} // namespace optiloom
