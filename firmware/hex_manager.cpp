#include "firmware/hex_manager.h"

#include "link/crc16.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <fstream>

namespace {
// At most 19 characters with the line break: the signature and one more before it.
constexpr int kSignatureLineLimit = 20;
constexpr std::size_t kSignatureLength = sizeof(kFirmwareSignature) - 1;

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// Reads the contents line by line like fgets on a text stream: at most limit-1
// characters, through the line feed. A CR right before the LF is dropped without
// counting, so CR LF and LF files cut long lines at the same place.
class LineReader {
public:
    explicit LineReader(std::string_view text) : text_(text) {}

    bool read(int limit)
    {
        length_ = 0;
        if (limit < 2)
            return false;
        const std::size_t max = std::min<std::size_t>(static_cast<std::size_t>(limit - 1), line_.size());
        while (length_ < max && at_ < text_.size()) {
            char c = text_[at_++];
            if (c == '\r' && at_ < text_.size() && text_[at_] == '\n')
                c = text_[at_++];
            line_[length_++] = c;
            if (c == '\n')
                break;
        }
        return length_ > 0;
    }
    // The line just read stopped at the limit with more of it still to come.
    bool wasCut(int limit) const
    {
        return length_ == static_cast<std::size_t>(limit - 1) && !endsLine() && at_ < text_.size();
    }
    // Reads on to the end of a line that was cut.
    void skipRest(int limit)
    {
        while (!endsLine() && read(limit)) {
        }
    }
    bool endsLine() const { return length_ > 0 && line_[length_ - 1] == '\n'; }
    bool holds(char c) const { return std::find(line_.begin(), line_.begin() + length_, c) != line_.begin() + length_; }
    const char* data() const { return line_.data(); }
    std::size_t length() const { return length_; }

private:
    std::string_view text_;
    std::size_t at_ = 0;
    std::array<char, 1000> line_{};
    std::size_t length_ = 0;
};

// What is wrong with one record line (the characters after ':', line break
// excluded). A sound record's bytes go to `record`.
FirmwareProblem recordProblem(const char* digits, std::size_t count, std::uint8_t* record)
{
    for (std::size_t i = 0; i < count; ++i)
        if (hexValue(digits[i]) < 0)
            return FirmwareProblem::NotHex;
    if (count % 2 != 0)
        return FirmwareProblem::OddDigits;
    const std::size_t bytes = count / 2;
    for (std::size_t i = 0; i < bytes && i < kMaxRecordBytes; ++i)
        record[i] = static_cast<std::uint8_t>(hexValue(digits[2 * i]) * 16 + hexValue(digits[2 * i + 1]));
    if (bytes < 5 || bytes > kMaxRecordBytes || bytes != record[0] + 5u)
        return FirmwareProblem::ByteCount;
    std::uint8_t sum = 0;
    for (std::size_t i = 0; i < bytes; ++i)
        sum = static_cast<std::uint8_t>(sum + record[i]);
    if (sum != 0)
        return FirmwareProblem::Checksum;
    // The router reads address records by position: a short one would take its
    // checksum for part of the address.
    switch (record[3]) {
    case 0:
        return FirmwareProblem::None;
    case 1:
        return record[0] == 0 ? FirmwareProblem::None : FirmwareProblem::RecordLength;
    case 2:
    case 4:
        return record[0] == 2 ? FirmwareProblem::None : FirmwareProblem::RecordLength;
    case 3:
    case 5:
        return record[0] == 4 ? FirmwareProblem::None : FirmwareProblem::RecordLength;
    default:
        return FirmwareProblem::UnknownType;
    }
}

// The router's flash as a sound file programs it, byte by byte at its physical
// address: where two records write other data to one byte, or a record cannot
// be verified whole, the file is refused.
class Placement {
public:
    Placement() : value_(kFlashImageSize, 0xFF), written_(kFlashImageSize, false) {}

    FirmwareProblem place(const std::uint8_t* record, const AddressBase& base)
    {
        const std::uint32_t count = record[0];
        if (count == 0)
            return FirmwareProblem::None;
        // The 16-bit address plus the base, as the router adds them (32 bits).
        const std::uint32_t address = (static_cast<std::uint32_t>(record[1]) << 8 | record[2]) + base.base();
        const FlashWindow window = flashWindowOf(address);
        if (flashWindowOf(static_cast<std::uint64_t>(address) + count - 1) != window)
            return FirmwareProblem::Straddles;
        if (window == FlashWindow::None) {
            // The image build maps addresses just past the program flash onto the
            // boot flash: the router has nothing there to verify.
            const std::uint32_t offset = imageOffsetOf(address);
            const bool mapped = offset >= kFirstImageOffset && static_cast<std::uint64_t>(offset) + count <= kFlashImageSize;
            return mapped ? FirmwareProblem::OutsideFlash : FirmwareProblem::None;
        }
        const std::uint32_t offset = flashOffsetOf(address);
        for (std::uint32_t i = 0; i < count; ++i) {
            const std::uint8_t byte = record[4 + i];
            if (written_[offset + i] && value_[offset + i] != byte)
                return FirmwareProblem::Overlap;
            written_[offset + i] = true;
            value_[offset + i] = byte;
        }
        return FirmwareProblem::None;
    }

private:
    std::vector<std::uint8_t> value_;
    std::vector<bool> written_;
};
} // namespace

CHexManager::CHexManager()
{
    check_.problem = FirmwareProblem::NoData;
}

const std::uint8_t* CHexManager::flashImage() const
{
    static const std::vector<std::uint8_t> erased(kFlashImageSize, 0xFF);
    return flash_.empty() ? erased.data() : flash_.data();
}

bool CHexManager::OpenHexFile(const std::filesystem::path& path)
{
    // Read whole, once: what the check accepts is then exactly what the Program
    // packets carry and Verify covers, even if the file changes on disk meanwhile.
    std::ifstream in(path, std::ios::binary);
    std::string contents;
    // Through the stream, not straight from its buffer: a read that fails (a
    // folder, a device that errs) then sets badbit instead of throwing.
    std::array<char, 16384> chunk;
    while (in.read(chunk.data(), chunk.size()), in.gcount() > 0)
        contents.append(chunk.data(), static_cast<std::size_t>(in.gcount()));
    if (!in.is_open() || in.bad()) {
        fileName_ = path;
        held_ = false;
        recordBytes_.clear();
        recordEnds_.clear();
        range_ = ImageRange{};
        check_ = FirmwareCheck{};
        check_.problem = FirmwareProblem::Unreadable;
        return false;
    }
    return OpenHexData(contents, path);
}

bool CHexManager::OpenHexData(std::string_view contents, const std::filesystem::path& name)
{
    fileName_ = name;
    read(contents);
    return check_.problem != FirmwareProblem::Signature;
}

// The one reading of a file. The records end, for the packets, at the first line
// that is no record; the check reads on, since records after such a line are a
// fault it names.
void CHexManager::read(std::string_view contents)
{
    held_ = true;
    check_ = FirmwareCheck{};
    recordBytes_.clear();
    recordEnds_.clear();
    nextRecord_ = 0;
    bool decided = false;
    auto fail = [&](FirmwareProblem problem, int line) {
        if (decided)
            return;
        check_.problem = problem;
        check_.line = line;
        decided = true;
    };

    LineReader lines(contents);
    const bool signedFile = lines.read(kSignatureLineLimit) && lines.length() >= kSignatureLength
        && std::memcmp(lines.data(), kFirmwareSignature, kSignatureLength) == 0;
    if (!signedFile)
        fail(FirmwareProblem::Signature, 1);
    // With 19 characters or more the signature line's rest would be read as a line
    // of its own, which ends the records before the first one.
    else if (lines.wasCut(kSignatureLineLimit))
        fail(lines.holds('\r') ? FirmwareProblem::CrOnlyLineEnds : FirmwareProblem::SignatureLineTooLong, 1);

    Placement placement;
    AddressBase base;
    std::array<std::uint8_t, kMaxRecordBytes> record{};
    bool recordsEnded = false;
    int line = 1;
    int firstNonRecord = 0;
    bool sawEnd = false;
    while (!(recordsEnded && decided) && lines.read(kProgramLineLimit)) {
        ++line;
        const bool isRecord = lines.data()[0] == ':';
        const bool cut = lines.wasCut(kProgramLineLimit);
        // A line cut at the limit is no whole record, and its rest would not begin
        // with ':' anyway: the records end at such a line.
        if (!recordsEnded)
            recordsEnded = !isRecord || cut || !appendRecord(lines.data(), lines.length());
        if (!decided) {
            if (isRecord && firstNonRecord != 0) {
                fail(FirmwareProblem::NotARecord, firstNonRecord);
            } else if (isRecord && cut) {
                fail(FirmwareProblem::LineTooLong, line);
            } else if (!isRecord) {
                if (firstNonRecord == 0)
                    firstNonRecord = line;
            } else {
                const std::size_t digits = lines.length() - 1 - (lines.endsLine() ? 1 : 0);
                FirmwareProblem problem = recordProblem(lines.data() + 1, digits, record.data());
                if (problem == FirmwareProblem::None && record[3] == 0)
                    problem = placement.place(record.data(), base);
                if (problem != FirmwareProblem::None) {
                    fail(problem, line);
                } else {
                    base.apply(record[3], record.data() + 4, record[0]);
                    sawEnd = sawEnd || record[3] == 1;
                    ++check_.records;
                }
            }
        }
        // Passed over whole, so the line count stays that of the file.
        if (cut && !isRecord)
            lines.skipRest(kProgramLineLimit);
    }
    if (!sawEnd)
        fail(FirmwareProblem::NoEndRecord, 0);
    BuildImage(range_);
    if (!decided) {
        check_.range = range_;
        if (range_.length == 0)
            fail(FirmwareProblem::NoData, 0);
    }
}

// Only whole pairs of hexadecimal digits give bytes; anything else on the line is
// passed over. False when the line gives none, which ends the records.
bool CHexManager::appendRecord(const char* line, std::size_t length)
{
    const std::size_t begin = recordBytes_.size();
    for (std::size_t i = 1; i + 1 < length && recordBytes_.size() - begin < kMaxRecordBytes; i += 2) {
        const char hi = line[i];
        const char lo = line[i + 1];
        if (hi == '\n' || lo == '\n')
            break;
        const int h = hexValue(hi);
        const int l = hexValue(lo);
        if (h >= 0 && l >= 0)
            recordBytes_.push_back(static_cast<std::uint8_t>(h * 16 + l));
    }
    if (recordBytes_.size() == begin)
        return false;
    recordEnds_.push_back(recordBytes_.size());
    return true;
}

bool CHexManager::Rewind()
{
    nextRecord_ = 0;
    return held_;
}

std::uint16_t CHexManager::ReadRecord(std::uint8_t* dest, std::size_t capacity)
{
    if (!held_ || nextRecord_ >= recordEnds_.size())
        return 0;
    const std::size_t begin = nextRecord_ == 0 ? 0 : recordEnds_[nextRecord_ - 1];
    const std::size_t size = std::min(recordEnds_[nextRecord_] - begin, capacity);
    // Nothing fits: the records end here for this reader, as an empty line would end them.
    nextRecord_ = size == 0 ? recordEnds_.size() : nextRecord_ + 1;
    std::copy_n(recordBytes_.data() + begin, size, dest);
    return static_cast<std::uint16_t>(size);
}

bool CHexManager::BuildImage(ImageRange& range)
{
    range = ImageRange{};
    if (!held_)
        return false;
    flash_.assign(kFlashImageSize, 0xFF);

    AddressBase base;
    std::uint32_t low = 0xFFFFFFFF;
    std::uint32_t high = 0;
    std::size_t begin = 0;
    for (const std::size_t end : recordEnds_) {
        const std::uint8_t* record = recordBytes_.data() + begin;
        const std::size_t size = end - begin;
        begin = end;
        // A record too short to have a type sets no base.
        const std::uint8_t type = size > 3 ? record[3] : 0xFF;
        if (type != 0) {
            base.apply(type, record + 4, size > 4 ? size - 4 : 0);
            continue;
        }
        const std::uint32_t count = record[0];
        // A short line carries fewer data bytes than its count; its last byte is the checksum.
        const std::uint32_t present = size > 5 ? std::min<std::uint32_t>(count, static_cast<std::uint32_t>(size - 5)) : 0;
        const std::uint32_t offset = imageOffsetOf((static_cast<std::uint32_t>(record[1]) << 8 | record[2]) + base.base());
        if (offset < kFirstImageOffset || static_cast<std::uint64_t>(offset) + count > kFlashImageSize) {
            range.outsideBytes += present;
            continue;
        }
        high = std::max(high, offset + count);
        low = std::min(low, offset);
        std::copy_n(record + 4, present, flash_.data() + offset);
    }

    if (low == 0xFFFFFFFF)
        return true;  // nothing lands in the image: an empty range, which never verifies
    range.start = low & ~3u;
    const std::uint32_t end = (high + 3) & ~3u;
    range.length = end - range.start;
    range.crc = Crc16(flash_.data() + range.start, range.length);
    return true;
}

bool CHexManager::verifyRange(VerifyRange& range)
{
    if (!held_)
        return false;
    range = range_;
    return true;
}
