// SPDX-License-Identifier: MIT
// StdoutSink: sends standard output to a temporary file, so that a test can read what a call wrote.
#ifndef COLLATZ1_TESTS_STDOUT_SINK_H
#define COLLATZ1_TESTS_STDOUT_SINK_H

#include <cstddef>
#include <cstdio>
#include <string>

#include <sys/types.h>
#include <unistd.h>

// Sends file descriptor 1 to one temporary file for the life of the object,
// so that after each call the bytes it wrote are what the file grew by.
// Going through the descriptor catches printf and gmp_printf alike; one file
// for many calls keeps a million of them cheap.
class StdoutSink {
  public:
    StdoutSink()
    {
        (void)std::fflush(stdout);
        file_ = std::tmpfile();
        saved_ = dup(STDOUT_FILENO);
        // The seek makes stdio keep the stream's offset from here on (see fresh).
        if (file_ != nullptr && saved_ >= 0 && dup2(fileno(file_), STDOUT_FILENO) >= 0 &&
            std::fseek(stdout, 0, SEEK_END) == 0) {
            ok_ = true;
        }
    }
    ~StdoutSink()
    {
        restore();
    }
    StdoutSink(const StdoutSink &) = delete;
    StdoutSink &operator=(const StdoutSink &) = delete;
    StdoutSink(StdoutSink &&) = delete;
    StdoutSink &operator=(StdoutSink &&) = delete;

    [[nodiscard]] bool ok() const
    {
        return ok_;
    }

    // What reached standard output since the previous call. stdio keeps the
    // offset of a stream it has sought, so asking costs no system call while
    // nothing was written: a million starts would spend most of their time
    // in lseek. Bytes written to descriptor 1 past stdio show in bypassed().
    std::string fresh()
    {
        const off_t end = ftello(stdout);
        if (end == seen_) {
            return "";
        }
        if (end < seen_) {
            return "<standard output shrank>";
        }
        (void)std::fflush(stdout);
        std::string text(static_cast<size_t>(end - seen_), '\0');
        if (pread(fileno(file_), text.data(), text.size(), seen_) !=
            static_cast<ssize_t>(text.size())) {
            text = "<unreadable output>";
        }
        seen_ = end;
        (void)std::fseek(stdout, 0, SEEK_END); // the flush made stdio forget the offset
        return text;
    }

    // Whether anything reached descriptor 1 other than through stdout, which
    // fresh() cannot see: the descriptor then stands past stdio's offset.
    [[nodiscard]] bool bypassed() const
    {
        if (!ok_) {
            return false; // descriptor 1 is not the sink's
        }
        const off_t through_stdio = ftello(stdout);
        (void)std::fflush(stdout);
        return lseek(STDOUT_FILENO, 0, SEEK_CUR) != through_stdio;
    }

    // Gives descriptor 1 back; later calls do nothing.
    void restore()
    {
        (void)std::fflush(stdout);
        if (saved_ >= 0) {
            (void)dup2(saved_, STDOUT_FILENO);
            (void)close(saved_);
            saved_ = -1;
        }
        if (file_ != nullptr) {
            (void)std::fclose(file_);
            file_ = nullptr;
        }
        ok_ = false;
    }

  private:
    std::FILE *file_ = nullptr;
    int saved_ = -1;
    off_t seen_ = 0;
    bool ok_ = false;
};

#endif
