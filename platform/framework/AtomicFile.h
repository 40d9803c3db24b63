#pragma once

#include <cstddef>
#include <string>

// A file that takes the place of path only once it is whole, for writers that fill it piece by piece. Create makes
// a fresh temporary file in path's folder (exclusively, never through a link, under a short name, so that every
// name the folder can hold can be written), the writer fills Descriptor(), and Commit flushes it to disk and renames
// it over path. Until then path keeps what it held. The temporary file is removed on every other way out: a failed
// Finish or Commit, the object's end without a commit and, once RemoveTemporaryFilesOnSignals has been called, a
// signal that ends the program.
class AtomicFile {
public:
    explicit AtomicFile(std::string path);
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    // False with errno set; EISDIR when path is a folder, which no rename could replace.
    bool Create();
    int Descriptor() const { return descriptor; }
    bool Write(const void* data, std::size_t size);
    // Flushes the contents to disk and closes the file, so that a late failure (a full disk) shows before any
    // file takes its name; Commit does it when it has not been done.
    bool Finish();
    bool Commit();

private:
    void Discard();

    std::string path;
    std::string temporary;  // empty when there is none
    int descriptor = -1;
};

// Replaces the file at path with the given bytes, or leaves it as it was. The bytes go to a fresh temporary file in
// the same folder, are flushed to disk and then renamed over the old file, so a crash, a full disk or another
// writer never leaves a half-written file behind; on failure the temporary file is removed. Returns false with
// errno set on failure.
bool WriteFileAtomically(const std::string& path, const void* data, std::size_t size);

// For a program, never a plug-in (its signals are the host's): on SIGTERM, SIGINT, SIGHUP or SIGPIPE every
// temporary file of an AtomicFile not yet committed is removed, then the signal takes its default action, so the
// process still ends by that signal. A signal the program was started with ignored (nohup) stays ignored.
void RemoveTemporaryFilesOnSignals();
