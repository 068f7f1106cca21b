// Streams of the run-time library: TStream with its reading, writing and seeking, over a file,
// memory or a string. Short reads and writes through ReadBuffer/WriteBuffer raise EReadError
// "Stream read error" / EWriteError "Stream write error".
#pragma once

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Object.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

enum TSeekOrigin { soFromBeginning = 0, soFromCurrent = 1, soFromEnd = 2 };

class TStream : public TObject {
    TL_CLASS(TStream, TObject)
    TStream() = default;
    TStream(const TStream&) = delete;
    TStream& operator=(const TStream&) = delete;

    // Bytes actually moved, up to count (0 at the end of the stream).
    virtual std::int64_t Read(void* buffer, std::int64_t count) = 0;
    virtual std::int64_t Write(const void* buffer, std::int64_t count) = 0;
    // The new position; seeking before the start raises EStreamError, past the end is allowed.
    virtual std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) = 0;

    void ReadBuffer(void* buffer, std::int64_t count);
    void WriteBuffer(const void* buffer, std::int64_t count);
    // Copies count bytes from source's position; count 0 copies the whole source from its start.
    std::int64_t CopyFrom(TStream* source, std::int64_t count);

    std::int64_t GetPosition() { return Seek(0, soFromCurrent); }
    void SetPosition(std::int64_t position) { Seek(position, soFromBeginning); }
    virtual std::int64_t GetSize();
    virtual void SetSize(std::int64_t size);
};

// The byte rules of TMemoryStream and TStringStream, for a stream whose bytes are kept elsewhere
// (a dataset's blob string, say).
namespace StreamBytes {
// The position a seek asks for; one before the start raises EStreamError "Stream seek error".
std::int64_t SeekTarget(std::int64_t position, std::int64_t size, std::int64_t offset, TSeekOrigin origin);

// Reads from a byte container at position, moving it on.
template <typename Container>
std::int64_t ReadFrom(const Container& data, std::int64_t& position, void* buffer, std::int64_t count) {
    const auto size = static_cast<std::int64_t>(data.size());
    if (count <= 0 || position >= size) return 0;
    const std::int64_t moved = std::min(count, size - position);
    std::memcpy(buffer, data.data() + position, static_cast<std::size_t>(moved));
    position += moved;
    return moved;
}

// Writes into a byte container at position (filling a gap after a seek past the end with zeros).
template <typename Container>
std::int64_t WriteTo(Container& data, std::int64_t& position, const void* buffer, std::int64_t count) {
    if (count <= 0) return 0;
    const auto end = static_cast<std::size_t>(position + count);
    if (end > data.size()) data.resize(end);
    std::memcpy(data.data() + position, buffer, static_cast<std::size_t>(count));
    position += count;
    return count;
}
} // namespace StreamBytes

// Opening modes; the sharing flags are accepted and have no effect on this system.
constexpr unsigned short fmCreate = 0xFFFF;
constexpr unsigned short fmOpenRead = 0x0000;
constexpr unsigned short fmOpenWrite = 0x0001;
constexpr unsigned short fmOpenReadWrite = 0x0002;
constexpr unsigned short fmShareCompat = 0x0000;
constexpr unsigned short fmShareExclusive = 0x0010;
constexpr unsigned short fmShareDenyWrite = 0x0020;
constexpr unsigned short fmShareDenyRead = 0x0030;
constexpr unsigned short fmShareDenyNone = 0x0040;

// A file opened for the stream's lifetime. fmCreate creates or truncates the file in place (use
// ReplaceFile of platform/rtl/Files.h to replace a file's contents safely).
// Raises EFCreateError "Cannot create file <name>" or EFOpenError "Cannot open file <name>".
class TFileStream : public TStream {
    TL_CLASS(TFileStream, TStream)
    TFileStream(const std::string& fileName, unsigned short mode);
    ~TFileStream() override;

    std::int64_t Read(void* buffer, std::int64_t count) override;
    std::int64_t Write(const void* buffer, std::int64_t count) override;
    std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override;
    void SetSize(std::int64_t size) override;
    const std::string& GetFileName() const { return fileName_; }

private:
    std::string fileName_;
    int fd_ = -1;
};

// Bytes in memory, growing as written.
class TMemoryStream : public TStream {
    TL_CLASS(TMemoryStream, TStream)
    TMemoryStream() = default;

    std::int64_t Read(void* buffer, std::int64_t count) override;
    std::int64_t Write(const void* buffer, std::int64_t count) override;
    std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override;
    std::int64_t GetSize() override { return static_cast<std::int64_t>(data_.size()); }
    void SetSize(std::int64_t size) override;

    void* GetMemory() { return data_.data(); }
    const void* GetMemory() const { return data_.data(); }
    void Clear();
    // Replace the contents with the whole of the stream / file; the position goes to 0.
    void LoadFromStream(TStream* stream);
    void LoadFromFile(const std::string& fileName);
    // Write the whole contents; SaveToFile replaces the file through a temporary file.
    void SaveToStream(TStream* stream);
    void SaveToFile(const std::string& fileName);

protected:
    std::vector<char> data_;
    std::int64_t position_ = 0;
};

// A string as a stream.
class TStringStream : public TStream {
    TL_CLASS(TStringStream, TStream)
    explicit TStringStream(std::string data = {}) : data_(std::move(data)) {}

    std::int64_t Read(void* buffer, std::int64_t count) override;
    std::int64_t Write(const void* buffer, std::int64_t count) override;
    std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override;
    std::int64_t GetSize() override { return static_cast<std::int64_t>(data_.size()); }
    void SetSize(std::int64_t size) override;

    const std::string& GetDataString() const { return data_; }
    // Up to count bytes from the position.
    std::string ReadString(std::int64_t count);
    void WriteString(std::string_view text);

private:
    std::string data_;
    std::int64_t position_ = 0;
};
