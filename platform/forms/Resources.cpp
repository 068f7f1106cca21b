// The resource store: bytes by kind and upper-cased name, strings by id. Loading decodes the
// PNG bytes into the graphic; a missing resource is an error for pictures and a nullptr cursor.
#include "platform/forms/Resources.h"

#include "platform/forms/ControlsPrivate.h"
#include "platform/graphics/Bitmap.h"
#include "platform/rtl/Strings.h"

#include <QImage>
#include <map>

// Keeps resources in two maps that the Register calls fill and the loaders read. Names are
// upper-cased both when stored and when looked up, so "Arrow" and "ARROW" are one entry within a
// kind. Find answers nullptr for a missing entry; Require turns that into an exception for
// pictures, while cursors and strings report it by an empty result.
HINSTANCE HInstance = nullptr;

namespace {

struct Resource {
    std::string bytes;
    int hotX = 0;
    int hotY = 0;
};

// The map is built on the first call, so registrations run by other files' static initializers
// find it ready in whatever order they come.
std::map<std::pair<TResourceKind, std::string>, Resource>& store() {
    static std::map<std::pair<TResourceKind, std::string>, Resource> instance;
    return instance;
}

std::map<int, std::string>& strings() {
    static std::map<int, std::string> instance;
    return instance;
}

const Resource* Find(TResourceKind kind, const std::string& name) {
    auto it = store().find({kind, UpperCase(name)});
    return it == store().end() ? nullptr : &it->second;
}

const Resource& Require(TResourceKind kind, const std::string& name) {
    const Resource* resource = Find(kind, name);
    if (!resource) throw EResNotFound("Resource " + name + " not found");
    return *resource;
}

} // namespace

void RegisterResource(TResourceKind kind, const std::string& name, std::string bytes, int hotX, int hotY) {
    // Assigning through the index replaces an entry of the same kind and name, so a reference from
    // Require then shows the new bytes.
    store()[{kind, UpperCase(name)}] = Resource{std::move(bytes), hotX, hotY};
}

void RegisterStringResource(int id, std::string text) {
    strings()[id] = std::move(text);
}

bool HasResource(TResourceKind kind, const std::string& name) {
    return Find(kind, name) != nullptr;
}

void LoadBitmapResource(TBitmap& bitmap, const std::string& name) {
    bitmap.LoadFromBytes(Require(rkBitmap, name).bytes);
}

void LoadIconResource(TIcon& icon, const std::string& name) {
    icon.LoadFromBytes(Require(rkIcon, name).bytes);
}

HCURSOR LoadCursor(HINSTANCE, const std::string& name) {
    const Resource* resource = Find(rkCursor, name);
    if (!resource) return nullptr;
    QImage image = QImage::fromData(reinterpret_cast<const uchar*>(resource->bytes.data()),
                                    static_cast<int>(resource->bytes.size()));
    // Bytes that decode to no picture count as a missing cursor.
    if (image.isNull()) return nullptr;
    return CreateCursorHandle(image, resource->hotX, resource->hotY);
}

std::string LoadStr(int id) {
    auto it = strings().find(id);
    return it == strings().end() ? std::string() : it->second;
}
