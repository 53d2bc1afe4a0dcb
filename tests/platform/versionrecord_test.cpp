/*
 * Reads the version record built into the running test program, then uses that same executable as
 * raw material for damaged copies. Each copy is written to its own file and must yield an empty
 * result, as must a missing file and a program without a record.
 */
#include "platform/versionrecord.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <elf.h>
#include <gtest/gtest.h>

#include <cstring>

namespace tp = tavo::platform;

namespace {

TEST(VersionRecord, ReadsTheRecordBuiltIntoThisProgram)
{
    const auto rec = tp::readVersionRecord(QCoreApplication::applicationFilePath());
    ASSERT_TRUE(rec.has_value());
    EXPECT_EQ(rec->language, 0);
    EXPECT_EQ(rec->codePage, 0x04B0);
    // The block name is the language and the code page as four hex digits each: 0 and 0x04B0 give
    // 000004B0.
    EXPECT_EQ(rec->query("StringFileInfo\\000004B0\\FileVersion"), "2.3.4.5");
    EXPECT_EQ(rec->query("StringFileInfo\\000004B0\\CompanyName"), "QTV Velkora");
    EXPECT_EQ(rec->query("StringFileInfo\\000004B0\\Comments"), "");
}

class DamagedFiles : public ::testing::Test
{
protected:
    QString write(const QByteArray &data)
    {
        const QString p = dir.path() + "/f" + QString::number(++n);
        QFile f(p);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        // The destructor of f flushes and closes it on return, before the caller reads the path.
        f.write(data);
        return p;
    }
    QByteArray self()
    {
        QFile f(QCoreApplication::applicationFilePath());
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return f.readAll();
    }
    QTemporaryDir dir;
    int n = 0;
};

TEST_F(DamagedFiles, GiveNoRecordAndNeverCrash)
{
    const QByteArray elf = self();
    Elf64_Ehdr eh;
    std::memcpy(&eh, elf.constData(), sizeof eh);

    QByteArray hugeOffsets = elf;
    Elf64_Ehdr bad = eh;
    // Adding one 64-byte section header to this offset wraps round to 55, so a bounds check
    // written as offset + size would accept it.
    bad.e_shoff = ~0ull - 8;
    std::memcpy(hugeOffsets.data(), &bad, sizeof bad);

    QByteArray badStrIndex = elf;
    bad = eh;
    // The section count is a 16-bit field too, so this index lies past the last header whatever
    // the binary.
    bad.e_shstrndx = 0xFFFF;
    std::memcpy(badStrIndex.data(), &bad, sizeof bad);

    // Every section header's name points past the string table.
    QByteArray badNames = elf;
    for (int i = 0; i < eh.e_shnum; ++i) {
        Elf64_Shdr sh;
        std::memcpy(&sh, elf.constData() + eh.e_shoff + i * sizeof sh, sizeof sh);
        sh.sh_name = 0x7FFFFFFF;
        sh.sh_offset = ~0ull - 2;
        std::memcpy(badNames.data() + eh.e_shoff + i * sizeof sh, &sh, sizeof sh);
    }

    // 40 bytes cut the 64-byte ELF header short; half the file keeps the header but usually loses
    // the section table, which linkers tend to put near the end.
    const QByteArray cases[] = {
        QByteArray(),
        QByteArray("plain text, no version record\n"),
        elf.left(40),
        elf.left(elf.size() / 2),
        hugeOffsets,
        badStrIndex,
        badNames,
    };
    for (const QByteArray &c : cases)
        EXPECT_FALSE(tp::readVersionRecord(write(c)).has_value());
    EXPECT_FALSE(tp::readVersionRecord(dir.path() + "/missing").has_value());
    EXPECT_FALSE(tp::readVersionRecord("/bin/sh").has_value());
}

} // namespace
