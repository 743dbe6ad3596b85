// A page's permission bits as FTP servers report them, in the shapes real servers send.
#include "transfer/remote_mode.h"

#include <gtest/gtest.h>

namespace optiloom {
namespace {

using Mode = std::optional<std::uint32_t>;

TEST(RemoteMode, fromMlstFacts) {
    const struct {
        const char* line;
        Mode mode;
    } rows[] = {
        // ProFTPD and Pure-FTPd, as the reply's indented facts line.
        {" modify=20261215200000;perm=adfrw;size=512;type=file;unique=FD01U1A;UNIX.group=33;UNIX.mode=0640;"
         "UNIX.owner=1000; index.htm",
         0640},
        {" type=file;size=12;unix.mode=644; index.htm", 0644},
        {" type=file;unix.mode=4755; run.cgi", 04755},
        // pyftpdlib, in Python's spelling; read as "0" it would make the page unreadable to everyone.
        {" modify=20261215201507;perm=radfwMT;size=3;type=file;unique=fe00ga72215;unix.mode=0o604; /index.htm", 0604},
        // Names are not facts: a file called "unix.mode=0777;" tells nothing.
        {" type=file;size=3; unix.mode=0777;", std::nullopt},
        {" type=file;size=3;perm=r; index.htm", std::nullopt},
        {" type=file;unix.mode=0649; index.htm", std::nullopt},
        {" type=file;unix.mode=077777; index.htm", std::nullopt},
        {" type=file;unix.mode=; index.htm", std::nullopt},
        {"250 End", std::nullopt},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(ModeFromMlstFacts(row.line), row.mode) << row.line;
    }
}

TEST(RemoteMode, fromListLines) {
    const struct {
        const char* line;
        Mode mode;
    } rows[] = {
        {"-rw-r-----    1 1000     1000          512 Dec 15 20:00 index.htm", 0640},       // vsftpd
        {"-rw-r--r--   1 web      www-data      512 Dec 15  2025 index.htm", 0644},        // ProFTPD
        {"-rw-------    1 me         me                512 Dec 15 20:00 index.htm", 0600}, // Pure-FTPd
        {"-rw-r--r-- 1 ftp ftp            512 Dec 15 20:00 index.htm", 0644},              // FileZilla Server
        {"-rwsr-s--T   1 me me 5 Dec 15 20:00 odd", 07750},
        {"-rwSr-Sr-t   1 me me 5 Dec 15 20:00 odd", 07645},
        {"-rw-r--r--+  1 me me 5 Dec 15 20:00 acl.htm", 0644},
        {"-rw-r--r--@  1 me staff 5 Dec 15 20:00 mac.htm", 0644},
        {"-rw-r--r--.  1 me me 5 Dec 15 20:00 selinux.htm", 0644},
        {"drwxr-xr-x   2 me me 4096 Dec 15 20:00 index.htm", std::nullopt},
        {"lrwxrwxrwx   1 me me 9 Dec 15 20:00 index.htm -> page.htm", std::nullopt},
        {"12-15-26  08:00PM                  512 index.htm", std::nullopt}, // IIS in DOS style
        {"-rw-q-----    1 me me 5 Dec 15 20:00 index.htm", std::nullopt},
        {"-rw-r-----X   1 me me 5 Dec 15 20:00 index.htm", std::nullopt},
        {"-rw-r--", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(ModeFromListLine(row.line), row.mode) << row.line;
    }
}

} // namespace
} // namespace optiloom
