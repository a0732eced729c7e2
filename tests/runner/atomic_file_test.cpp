// Every file the runner writes appears whole or not at all: whatever fails
// (a write the disk refuses, the encoder's own error, the rename), commit
// says so, and neither the file nor its PATH.part is left, at once, while
// the writer still exists.
#include "hostio/atomic_file.h"

#include "tests/support/files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

TEST(AtomicFile, AFailureLeavesNoFile) {
    const struct Case {
        const char *name;
        const char *encoder_error;  // what the caller's encoder said
        bool full_disk;             // PATH.part leads to /dev/full
        bool path_is_a_folder;      // the rename cannot replace PATH
        const char *why;            // in the error; nullptr: committed
    } cases[] = {
        {"written whole", "", false, false, nullptr},
        {"the disk full", "", true, false, "No space left on device"},
        {"the encoder failed", "libpng failed", false, false, "libpng failed"},
        {"the rename failed", "", false, true, "Is a directory"},
    };
    const std::string bytes(100000, 'x');
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        fs::path work = test::scratch("modex-atomic-file-test", c.name);
        fs::path path = work / "x.png", part = work / "x.png.part";
        if (c.full_disk)
            fs::create_symlink("/dev/full", part);
        if (c.path_is_a_folder)
            fs::create_directories(path / "inside");
        hostio::AtomicFile file;
        std::string error;
        ASSERT_TRUE(file.open(path.string(), "PNG", error)) << error;
        file.write(bytes.data(), bytes.size());
        bool ok = file.commit(error, c.encoder_error);
        EXPECT_FALSE(fs::exists(fs::symlink_status(part))) << "no partial file";
        if (!c.why) {
            EXPECT_TRUE(ok) << error;
            EXPECT_EQ(test::slurp(path), bytes);
            continue;
        }
        EXPECT_FALSE(ok);
        EXPECT_NE(error.find("cannot write PNG: " + std::string(c.why)), std::string::npos) << error;
        if (c.path_is_a_folder)
            EXPECT_TRUE(fs::exists(path / "inside")) << "the folder as it was";
        else
            EXPECT_FALSE(fs::exists(path)) << "nothing committed";
    }
}

} // namespace
