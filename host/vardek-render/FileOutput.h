#pragma once

#include <cstdint>
#include <string>
#include <vector>

// True when the two paths name the same file (or the same place, when neither exists yet).
bool SameFile(const std::string& a, const std::string& b);

// Writes to a temporary name beside path and puts it in place only when complete, so nothing already there is
// lost to a failed write.
class FileOutput {
public:
    explicit FileOutput(std::string path);
    ~FileOutput();  // removes the temporary file unless committed
    FileOutput(const FileOutput&) = delete;
    FileOutput& operator=(const FileOutput&) = delete;

    const std::string& TemporaryPath() const { return temporary; }
    // Creates the temporary file now, so that a folder that cannot be written shows before the work that fills it.
    bool Create(std::string& error);
    // The whole contents, into the temporary file and then in place.
    bool WriteAndCommit(const std::vector<uint8_t>& bytes, std::string& error);
    bool Commit(std::string& error);

private:
    bool Fail(std::string& error) const;  // error from errno

    std::string path;
    std::string temporary;
    bool committed = false;
};

// The bytes of a whole state or preset file (at most the size of the largest preset file the plug-in reads); false
// with error set, and the reason in it, when it cannot be read.
bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& bytes, std::string& error);
