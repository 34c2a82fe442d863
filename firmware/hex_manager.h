#pragma once
#include "firmware/firmware_check.h"
#include "firmware/flash_map.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

// Limits count the line break, as in fgets. The image build reads with the same
// limit as the Program packets, so both see the same records.
constexpr int kProgramLineLimit = 995;
inline constexpr char kFirmwareSignature[] = "QORV-Marbeno Soft";

// Owns the chosen firmware file: a signature line followed by Intel HEX records.
// The file is read once, when it is opened: the check's verdict, the records the
// Program packets carry, the flash picture and Verify's range all come from that
// one reading, so they cannot disagree about what the file holds.
class CHexManager final : public FirmwarePayloads {
public:
    CHexManager();

    // Reads the file and checks its signature line. A file that opens stays held
    // even when its signature is wrong (it is replaced at the next choice).
    bool OpenHexFile(const std::filesystem::path& path);
    // The same, for a file already in memory (the fuzzers and tools use it).
    bool OpenHexData(std::string_view contents, const std::filesystem::path& name = {});
    bool holdsFile() const { return held_; }
    const std::filesystem::path& fileName() const { return fileName_; }

    // Back to the first record. False when no file is held.
    bool Rewind() override;
    // Writes the next record's bytes (at most `capacity`) to `dest` and returns how
    // many; 0 once the records have ended, until the next Rewind.
    std::uint16_t ReadRecord(std::uint8_t* dest, std::size_t capacity);
    // Builds the flash picture from every record and returns its range. False when no file is held.
    bool BuildImage(ImageRange& range);
    // The first reason the held file could not be programmed and verified whole,
    // with the line it stands on.
    FirmwareCheck Check() const { return check_; }

    // FirmwarePayloads
    std::uint16_t nextRecord(std::uint8_t* dest, std::size_t capacity) override { return ReadRecord(dest, capacity); }
    // The range of the held contents, built when they were read.
    bool verifyRange(VerifyRange& range) override;

    // kFlashImageSize bytes: the last image built, all 0xFF before the first.
    const std::uint8_t* flashImage() const;

private:
    void read(std::string_view contents);
    bool appendRecord(const char* line, std::size_t length);

    std::filesystem::path fileName_;
    bool held_ = false;
    FirmwareCheck check_;
    // The records as the Program packets carry them, one after the other;
    // recordEnds_ holds where each one ends.
    std::vector<std::uint8_t> recordBytes_;
    std::vector<std::size_t> recordEnds_;
    std::size_t nextRecord_ = 0;
    ImageRange range_;
    // kFlashImageSize bytes, allocated the first time a file is read: most runs
    // never update, and start-up need not fill it.
    std::vector<std::uint8_t> flash_;
};
