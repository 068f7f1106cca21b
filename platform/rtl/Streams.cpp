// Streams over files, memory and strings. Positions are 64-bit; a file stream owns its
// descriptor and closes it with the stream.
#include "platform/rtl/Streams.h"

#include "platform/rtl/Files.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Resizes a byte container, keeping the position inside it.
template <typename Container> void Resize(Container& data, std::int64_t& position, std::int64_t size) {
    // A negative size empties the container; growth adds zero bytes.
    data.resize(static_cast<std::size_t>(std::max<std::int64_t>(size, 0)));
    position = std::min(position, static_cast<std::int64_t>(data.size()));
}

// Repeats a read or write of the bytes not moved yet until all are moved, the end is reached or
// an error other than an interruption occurs; the bytes moved.
template <typename Move> std::int64_t MoveAll(std::int64_t count, Move&& move) {
    // The callback gets the bytes already done, as an offset into the buffer, and the bytes left.
    // An error after some progress is not reported here: the caller sees a total below count.
    std::int64_t total = 0;
    while (total < count) {
        const ssize_t moved = move(total, static_cast<std::size_t>(count - total));
        if (moved < 0 && errno == EINTR) continue;
        if (moved <= 0) break;
        total += moved;
    }
    return total;
}

} // namespace

// With size 10, an offset of -3 from the end gives 7, and -11 raises the error. A target past the
// end is returned as it is, and the container grows only when something is written there.
std::int64_t StreamBytes::SeekTarget(std::int64_t position, std::int64_t size, std::int64_t offset,
                                     TSeekOrigin origin) {
    const std::int64_t base = origin == soFromBeginning ? 0 : origin == soFromCurrent ? position : size;
    const std::int64_t target = base + offset;
    if (target < 0) throw EStreamError("Stream seek error");
    return target;
}

void TStream::ReadBuffer(void* buffer, std::int64_t count) {
    // A count of zero never reaches Read, so the buffer may then be null, as an empty vector's can
    // be. When a short read raises, the position has already passed the bytes that were read.
    if (count != 0 && Read(buffer, count) != count) throw EReadError("Stream read error");
}

void TStream::WriteBuffer(const void* buffer, std::int64_t count) {
    if (count != 0 && Write(buffer, count) != count) throw EWriteError("Stream write error");
}

std::int64_t TStream::CopyFrom(TStream* source, std::int64_t count) {
    if (count == 0) {
        source->SetPosition(0);
        count = source->GetSize();
    }
    // Kept because count runs down to zero in the loop.
    const std::int64_t total = count;
    char buffer[65536];
    while (count > 0) {
        // 150000 bytes go as 65536, 65536 and 18928. If source ends early ReadBuffer raises, and
        // the chunks before that are already written here.
        const std::int64_t chunk = std::min<std::int64_t>(count, sizeof buffer);
        source->ReadBuffer(buffer, chunk);
        WriteBuffer(buffer, chunk);
        count -= chunk;
    }
    return total;
}

// Measures by seeking to the end and back, so it needs a stream that can seek. TFileStream relies
// on it; the memory and string streams answer from their containers.
std::int64_t TStream::GetSize() {
    const std::int64_t position = Seek(0, soFromCurrent);
    const std::int64_t size = Seek(0, soFromEnd);
    Seek(position, soFromBeginning);
    return size;
}

// Does nothing unless overridden, so a stream of fixed size accepts the call without an error.
void TStream::SetSize(std::int64_t) {}

TFileStream::TFileStream(const std::string& fileName, unsigned short mode) : fileName_(fileName) {
    // Compared whole and before the mask below, because fmCreate has every bit set and would
    // otherwise pass for an access mode.
    if (mode == fmCreate) {
        fd_ = ::open(fileName.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        if (fd_ < 0) throw EFCreateError("Cannot create file " + fileName);
        return;
    }
    // The low two bits hold the access and the sharing flags lie above them: fmOpenRead |
    // fmShareDenyWrite is 0x0020, which masks to 0 and opens for reading.
    const int access = mode & 0x0003;
    const int flags = access == fmOpenWrite ? O_WRONLY : access == fmOpenReadWrite ? O_RDWR : O_RDONLY;
    // The system lets a directory be opened for reading, and only the later reads would fail, so
    // it is refused here with the same error as a missing file.
    fd_ = DirectoryExists(fileName) ? -1 : ::open(fileName.c_str(), flags | O_CLOEXEC);
    if (fd_ < 0) throw EFOpenError("Cannot open file " + fileName);
}

TFileStream::~TFileStream() {
    if (fd_ >= 0) ::close(fd_);
}

std::int64_t TFileStream::Read(void* buffer, std::int64_t count) {
    auto* bytes = static_cast<char*>(buffer);
    return MoveAll(count,
                   [&](std::int64_t done, std::size_t left) { return ::read(fd_, bytes + done, left); });
}

std::int64_t TFileStream::Write(const void* buffer, std::int64_t count) {
    const auto* bytes = static_cast<const char*>(buffer);
    return MoveAll(count,
                   [&](std::int64_t done, std::size_t left) { return ::write(fd_, bytes + done, left); });
}

std::int64_t TFileStream::Seek(std::int64_t offset, TSeekOrigin origin) {
    const int whence = origin == soFromBeginning ? SEEK_SET : origin == soFromCurrent ? SEEK_CUR : SEEK_END;
    const off_t result = ::lseek(fd_, static_cast<off_t>(offset), whence);
    // lseek itself refuses a position before the start, so SeekTarget is not needed here; a
    // descriptor that cannot seek, such as a pipe, raises the same error.
    if (result < 0) throw EStreamError("Stream seek error");
    return result;
}

void TFileStream::SetSize(std::int64_t size) {
    if (::ftruncate(fd_, static_cast<off_t>(size)) != 0) throw EWriteError("Stream write error");
    // ftruncate leaves the file position alone. Left past the new end, the next write would put a
    // gap of zeros before its bytes.
    if (GetPosition() > size) SetPosition(size);
}

std::int64_t TMemoryStream::Read(void* buffer, std::int64_t count) {
    return StreamBytes::ReadFrom(data_, position_, buffer, count);
}

std::int64_t TMemoryStream::Write(const void* buffer, std::int64_t count) {
    return StreamBytes::WriteTo(data_, position_, buffer, count);
}

std::int64_t TMemoryStream::Seek(std::int64_t offset, TSeekOrigin origin) {
    // Only the position changes; seeking past the end does not grow the data.
    position_ = StreamBytes::SeekTarget(position_, GetSize(), offset, origin);
    return position_;
}

void TMemoryStream::SetSize(std::int64_t size) {
    Resize(data_, position_, size);
}

void TMemoryStream::Clear() {
    data_.clear();
    position_ = 0;
}

void TMemoryStream::LoadFromStream(TStream* stream) {
    stream->SetPosition(0);
    // Read into a separate vector first, so a read that fails leaves the old contents in place.
    // The source is left at its end.
    std::vector<char> loaded(static_cast<std::size_t>(stream->GetSize()));
    stream->ReadBuffer(loaded.data(), static_cast<std::int64_t>(loaded.size()));
    data_ = std::move(loaded);
    position_ = 0;
}

void TMemoryStream::LoadFromFile(const std::string& fileName) {
    TFileStream file(fileName, fmOpenRead | fmShareDenyWrite);
    LoadFromStream(&file);
}

void TMemoryStream::SaveToStream(TStream* stream) {
    // Writes from the first byte whatever the position is, and does not move it.
    stream->WriteBuffer(data_.data(), GetSize());
}

void TMemoryStream::SaveToFile(const std::string& fileName) {
    ReplaceFile(fileName, std::string_view(data_.data(), data_.size()));
}

std::int64_t TStringStream::Read(void* buffer, std::int64_t count) {
    return StreamBytes::ReadFrom(data_, position_, buffer, count);
}

std::int64_t TStringStream::Write(const void* buffer, std::int64_t count) {
    return StreamBytes::WriteTo(data_, position_, buffer, count);
}

std::int64_t TStringStream::Seek(std::int64_t offset, TSeekOrigin origin) {
    position_ = StreamBytes::SeekTarget(position_, GetSize(), offset, origin);
    return position_;
}

void TStringStream::SetSize(std::int64_t size) {
    Resize(data_, position_, size);
}

std::string TStringStream::ReadString(std::int64_t count) {
    // Sized by the whole string at most, so a huge count allocates no more than that, then cut to
    // what Read delivered. With "abcdef" at position 4, a count of 10 makes room for 6, reads 2
    // and returns "ef".
    std::string result(static_cast<std::size_t>(std::clamp<std::int64_t>(count, 0, GetSize())), '\0');
    result.resize(static_cast<std::size_t>(Read(result.data(), static_cast<std::int64_t>(result.size()))));
    return result;
}

void TStringStream::WriteString(std::string_view text) {
    // Overwrites at the position rather than inserting. A stream made from "hello" starts at 0, so
    // writing "J" gives "Jello".
    Write(text.data(), static_cast<std::int64_t>(text.size()));
}
