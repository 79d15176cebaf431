/*
 * Checks the text side of finding mounted volumes: undoing the escapes in mount fields and label
 * names, then turning a whole mount table into a list of volumes. Labels, real device paths and
 * the removable flag are passed in, so no real disks are needed.
 */
#include "platform/sdl/mounted_volumes.h"

#include <gtest/gtest.h>

namespace velmora::platform {
namespace {

TEST(MountedVolumes, DecodesEscapes) {
    // Mount fields use a backslash and three octal digits: 040 is 32, a space; 134 is 92, a
    // backslash; 011 is 9, a tab. An escape cut short stays as it is.
    EXPECT_EQ(DecodeMountField("/mnt/My\\040Disk"), "/mnt/My Disk");
    EXPECT_EQ(DecodeMountField("/a\\134b\\011c"), "/a\\b\tc");
    EXPECT_EQ(DecodeMountField("/cut\\04"), "/cut\\04");
    EXPECT_EQ(DecodeMountField("/not\\x20octal"), "/not\\x20octal");

    // Label names use \x and two hex digits instead, one byte per escape. Incomplete or invalid
    // ones are kept unchanged.
    EXPECT_EQ(DecodeLabelName("VELMORA"), "VELMORA");
    EXPECT_EQ(DecodeLabelName("My\\x20Disk"), "My Disk");
    EXPECT_EQ(DecodeLabelName("\\xe3\\x81\\x82"), "\xe3\x81\x82");
    EXPECT_EQ(DecodeLabelName("cut\\x2"), "cut\\x2");
    EXPECT_EQ(DecodeLabelName("bad\\xg0"), "bad\\xg0");
}

TEST(MountedVolumes, ListsBlockDevicesWithLabelsAndMarksOpticalAndRemovableOnes) {
    const char* table =
        "sysfs /sys sysfs rw,nosuid 0 0\n"
        "proc /proc proc rw 0 0\n"
        "/dev/sda1 / ext4 rw,relatime 0 0\n"
        "/dev/disk/by-uuid/1234 /mnt/My\\040Disk vfat rw 0 0\n"
        "/dev/sr0 /media/cdrom iso9660 ro 0 0\n"
        "/dev/sdb1 /media/stick udf ro 0 0\n"
        "fuseiso /media/image iso9660 ro 0 0\n"
        "tmpfs /run tmpfs rw 0 0\n"
        "\n"
        "short line\n";
    // Labels are keyed by the real device path, so the by-uuid entry finds its label only after
    // canonical has turned it into /dev/sdc1.
    std::map<std::string, std::string> labels{{"/dev/sr0", "VELMORA"}, {"/dev/sdc1", "Stick Two"}};
    auto canonical = [](const std::string& dev) { return dev == "/dev/disk/by-uuid/1234" ? std::string("/dev/sdc1") : dev; };

    // Also says yes for /dev/sr0, to show that optical takes precedence over removable.
    auto removable = [](const std::string& dev) { return dev == "/dev/sdc1" || dev == "/dev/sr0"; };

    std::vector<Backend::Volume> v = ParseMountTable(table, labels, canonical, removable);
    // Five of the ten lines remain: the sysfs, proc and tmpfs entries, the empty line and the line
    // with too few fields are dropped, and the table's order is kept.
    ASSERT_EQ(v.size(), 5u);
    EXPECT_EQ(v[0].root, "/");
    EXPECT_EQ(v[0].label, "");
    EXPECT_FALSE(v[0].optical);
    EXPECT_EQ(v[1].root, "/mnt/My Disk");
    EXPECT_EQ(v[1].label, "Stick Two") << "the label is found through the device's real path";
    EXPECT_FALSE(v[1].optical);
    EXPECT_TRUE(v[1].removable) << "asked by the device's real path";
    EXPECT_FALSE(v[0].removable);
    EXPECT_FALSE(v[2].removable) << "an optical volume is only optical";
    EXPECT_EQ(v[2].root, "/media/cdrom");
    EXPECT_EQ(v[2].label, "VELMORA");
    EXPECT_TRUE(v[2].optical);
    EXPECT_EQ(v[3].root, "/media/stick");
    EXPECT_TRUE(v[3].optical) << "udf counts as optical on any device";
    EXPECT_EQ(v[4].root, "/media/image");
    EXPECT_TRUE(v[4].optical) << "an optical file system counts without a block device";
}

}  // namespace
}  // namespace velmora::platform
