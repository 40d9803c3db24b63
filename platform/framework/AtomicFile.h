#pragma once

#include <cstddef>
#include <string>

// A file that takes the place of path only once it is whole, for writers that fill it piece by piece. When path is
// a symbolic link, the file replaced is the one the chain of links ends at, and the links stay as they are. Create
// makes a fresh temporary file in that file's folder (exclusively, never through a link, under a short name, so
// that every name the folder can hold can be written), giving it the replaced file's permission bits, and its owner
// and group where the process may set them; the writer fills Descriptor(), and Commit flushes it to disk and renames
// it over the file. Until then the file keeps what it held; a hard link to it keeps the old contents. The temporary
// file is removed on every other way out: a failed Finish or Commit, the object's end without a commit and, once
// RemoveTemporaryFilesOnSignals has been called, a signal that ends the program.
class AtomicFile {
public:
    explicit AtomicFile(std::string path);
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    // False with errno set; EISDIR when the file is a folder, which no rename could replace, ELOOP when the links
    // lead round in a circle.
    bool Create();
    // After a failed Create: whether the folder refused a new file in it (no write permission, a read-only disk),
    // and which folder that is.
    bool FolderRefused() const { return folderRefused; }
    std::string Folder() const;
    int Descriptor() const { return descriptor; }
    bool Write(const void* data, std::size_t size);
    // Flushes the contents to disk and closes the file, so that a late failure (a full disk) shows before any
    // file takes its name; Commit does it when it has not been done.
    bool Finish();
    bool Commit();

private:
    void Discard();

    std::string path;
    std::string target;     // path, or the file its links end at
    std::string temporary;  // empty when there is none
    int descriptor = -1;
    bool folderRefused = false;
};

// The file that writing to path replaces or makes: path itself, or, when it is a symbolic link, the end of its chain
// of links, which need not exist yet. False with errno set when that cannot be told (ELOOP, EACCES, ENAMETOOLONG).
bool FollowLinks(const std::string& path, std::string& target);

// Replaces the file at path with the given bytes, or leaves it as it was, as AtomicFile does: the bytes go to a
// fresh temporary file in the same folder, are flushed to disk and then renamed over the old file, so a crash, a
// full disk or another writer never leaves a half-written file behind; on failure the temporary file is removed.
// Returns false with errno set on failure.
bool WriteFileAtomically(const std::string& path, const void* data, std::size_t size);

// For a program, never a plug-in (its signals are the host's): on every signal whose default action ends the
// process (SIGTERM, SIGINT, SIGHUP, SIGPIPE, SIGQUIT, SIGUSR1, SIGALRM, a crash and the rest) every temporary file of
// an AtomicFile not yet committed is removed, then the signal takes its default action, so the process still ends
// by that signal (with a core dump where that is its default). A signal the program was started with ignored
// (nohup) stays ignored. SIGKILL cannot be caught: it leaves the temporary files.
void RemoveTemporaryFilesOnSignals();
