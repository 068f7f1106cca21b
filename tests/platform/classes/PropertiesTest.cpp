/*
 * Covers access to published properties by name, by path and by typed getters and setters, and the
 * registry that finds classes by name. A gauge component publishes properties of many kinds, a
 * descendant redeclares one of them, and the fixture puts two gauges under a named form. Paths are
 * resolved from the form: a component name comes first, then properties, nested objects or
 * collection items, down to the final property. Text conversions are checked both ways, and
 * refused values are shown to leave the old one in place. The last tests touch state shared by the
 * whole process, so they undo what they registered.
 */
#include "platform/classes/Properties.h"

#include "platform/classes/ClassRegistry.h"
#include "platform/classes/Collection.h"
#include "platform/rtl/Strings.h"

#include <gtest/gtest.h>

namespace {

enum TShade { shLight, shMedium, shDark };
// The argument only selects the overload. The position of a name is its value, so shDark is 2, and
// a name added here needs its enumerator in the same place.
const TEnumInfo& EnumInfoOf(TShade) {
    static const TEnumInfo info("TShade", {"shLight", "shMedium", "shDark"});
    return info;
}
using TShades = TSet<TShade>;

// A nested object, as a font is to a control.
class TPen : public TPersistent {
    TL_CLASS(TPen, TPersistent)
    int GetColor() const { return color_; }
    void SetColor(int color) { color_ = color; }

private:
    int color_ = 0;
};

class TBand : public TCollectionItem {
    TL_CLASS(TBand, TCollectionItem)
    using TCollectionItem::TCollectionItem;
    int GetWidth() const { return width_; }
    void SetWidth(int width) { width_ = width; }

private:
    int width_ = 100;
};

// Its getter types decide the property kinds, so the accessors differ on purpose: by value, by
// const reference and by pointer.
class TGauge : public TComponent {
    TL_CLASS(TGauge, TComponent)
    explicit TGauge(TComponent* owner) : TComponent(owner), bands_(this, TCollectionItemClass::Of<TBand>()) {}

    int GetWidth() const { return width_; }
    void SetWidth(int width) { width_ = width; }
    char GetMark() const { return mark_; }
    void SetMark(char mark) { mark_ = mark; }
    TShade GetShade() const { return shade_; }
    void SetShade(TShade shade) { shade_ = shade; }
    const TShades& GetShades() const { return shades_; }
    void SetShades(const TShades& shades) { shades_ = shades; }
    double GetZoomFactor() const { return zoom_; }
    void SetZoomFactor(double zoom) { zoom_ = zoom; }
    float GetRatio() const { return ratio_; }
    void SetRatio(float ratio) { ratio_ = ratio; }
    const std::string& GetText() const { return text_; }
    void SetText(const std::string& text) { text_ = text; }
    bool GetChecked() const { return checked_; }
    void SetChecked(bool checked) { checked_ = checked; }
    std::int64_t GetTotal() const { return total_; }
    void SetTotal(std::int64_t total) { total_ = total; }
    // Returns the member itself. Without a setter the pen cannot be replaced, but a path such as
    // rst.Pen.Color can still change it.
    TPen* GetPen() { return &pen_; }
    TGauge* GetPartner() const { return partner_; }
    // Keeps a plain reference and does not own the partner; null means none.
    void SetPartner(TGauge* partner) { partner_ = partner; }
    TOwnedCollection* GetBands() { return &bands_; }
    const Variant& GetValue() const { return value_; }
    void SetValue(const Variant& value) { value_ = value; }
    Currency GetPrice() const { return price_; }
    void SetPrice(Currency price) { price_ = price; }

private:
    int width_ = 0;
    char mark_ = 'x';
    TShade shade_ = shLight;
    TShades shades_;
    double zoom_ = 1;
    float ratio_ = 0.5f;
    std::string text_;
    bool checked_ = false;
    std::int64_t total_ = 0;
    TPen pen_;
    TGauge* partner_ = nullptr;
    TOwnedCollection bands_;
    Variant value_;
    Currency price_;
};

// A descendant that adds a property and declares an inherited one again.
class TBigGauge : public TGauge {
    TL_CLASS(TBigGauge, TGauge)
    using TGauge::TGauge;
    int GetDepth() const { return depth_; }
    void SetDepth(int depth) { depth_ = depth; }

private:
    int depth_ = 0;
};

const TPublished<TPen> penProperties{{"Color", &TPen::GetColor, &TPen::SetColor}};
const TPublished<TBand> bandProperties{{"Width", &TBand::GetWidth, &TBand::SetWidth}};
// The row order is the order in which GetPropList returns the properties, so a test depends on it.
const TPublished<TGauge> gaugeProperties{
    {"Width", &TGauge::GetWidth, &TGauge::SetWidth},
    {"Mark", &TGauge::GetMark, &TGauge::SetMark},
    {"Shade", &TGauge::GetShade, &TGauge::SetShade},
    {"Shades", &TGauge::GetShades, &TGauge::SetShades},
    {"ZoomFactor", &TGauge::GetZoomFactor, &TGauge::SetZoomFactor},
    {"Ratio", &TGauge::GetRatio, &TGauge::SetRatio},
    {"Text", &TGauge::GetText, &TGauge::SetText},
    {"Checked", &TGauge::GetChecked, &TGauge::SetChecked},
    {"Total", &TGauge::GetTotal, &TGauge::SetTotal},
    {"Pen", &TGauge::GetPen},
    {"Partner", &TGauge::GetPartner, &TGauge::SetPartner},
    {"Bands", &TGauge::GetBands},
    {"Value", &TGauge::GetValue, &TGauge::SetValue},
    {"Price", &TGauge::GetPrice, &TGauge::SetPrice},
};
// Width is declared again with the inherited getter and a setter that doubles, so a test can tell
// which declaration was used.
const TPublished<TBigGauge> bigGaugeProperties{
    {"Depth", &TBigGauge::GetDepth, &TBigGauge::SetDepth},
    {"Width", &TBigGauge::GetWidth, [](TBigGauge& gauge, int width) { gauge.SetWidth(width * 2); }},
};

// The form owns both gauges and frees them with itself. The names rst and pnlLeft are the first
// parts of the paths used in the tests; the form's own name is not part of them.
class Properties : public ::testing::Test {
protected:
    Properties() {
        form->SetName("frmMain");
        gauge = new TGauge(form.get());
        gauge->SetName("rst");
        other = new TGauge(form.get());
        other->SetName("pnlLeft");
    }
    std::unique_ptr<TComponent, TObjectFree> form{new TComponent(nullptr)};
    TGauge* gauge;
    TGauge* other;
};

} // namespace

TEST_F(Properties, KindsFollowTheGetterType) {
    struct Case {
        const char* name;
        TTypeKind kind;
    };
    // A bool counts as an enumeration, and Currency as a float that FloatType then tells apart.
    // Name and Tag come from TComponent.
    const Case cases[] = {{"Width", tkInteger},       {"Mark", tkChar},        {"Shade", tkEnumeration},
                          {"Shades", tkSet},          {"ZoomFactor", tkFloat}, {"Text", tkLString},
                          {"Checked", tkEnumeration}, {"Total", tkInt64},      {"Pen", tkClass},
                          {"Name", tkLString},        {"Tag", tkInteger},      {"Value", tkVariant},
                          {"Price", tkFloat}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TPropInfo* info = GetPropInfo(gauge, c.name);
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->Kind(), c.kind);
    }
    EXPECT_EQ(GetPropInfo(gauge, "Ratio")->FloatType(), ftSingle);
    EXPECT_EQ(GetPropInfo(gauge, "ZoomFactor")->FloatType(), ftDouble);
    EXPECT_EQ(GetPropInfo(gauge, "Price")->FloatType(), ftCurr);
    // For an object property the class comes from the getter's pointer type, so it is known even
    // while the partner is null.
    EXPECT_EQ(GetPropInfo(gauge, "Partner")->PropClass(), TGauge::StaticClass());
    // Lookup ignores case and gives the same entry for both spellings.
    EXPECT_EQ(GetPropInfo(gauge, "zoomfactor"), GetPropInfo(gauge, "ZoomFactor"));
    EXPECT_EQ(GetPropInfo(gauge, "Missing"), nullptr);
    EXPECT_FALSE(GetPropInfo(gauge, "Pen")->IsWritable());
}

TEST_F(Properties, TextRoundTripsByPath) {
    struct Case {
        const char* path;
        const char* text;
        const char* readBack;
    };
    // Text read back is in standard form and may differ from what was set: names regain their
    // declared case, sets are listed in enumerator order, and 2.5e-3 becomes 0.0025. Numbers drop
    // surrounding blanks, while a string and a variant keep them. The empty text for Partner
    // follows a set one, so it proves that the reference is cleared.
    const Case cases[] = {
        {"rst.Width", "250", "250"},
        {"rst.Width", " -7 ", "-7"},
        {"rst.Mark", "#", "#"},
        {"rst.Shade", "SHDARK", "shDark"},
        {"rst.Shades", "[shDark, shLight]", "[shLight,shDark]"},
        {"rst.Shades", "[]", "[]"},
        {"rst.ZoomFactor", "0.1", "0.1"},
        {"rst.ZoomFactor", "2.5e-3", "0.0025"},
        {"rst.Ratio", "0.3", "0.3"},
        {"rst.Text", "  keeps blanks ", "  keeps blanks "},
        {"rst.Checked", "true", "True"},
        {"rst.Total", "9000000000", "9000000000"},
        {"rst.Pen.Color", "255", "255"},
        {"rst.Bands[0].Width", "40", "40"},
        {"rst.Partner", "pnlLeft", "pnlLeft"},
        {"rst.Partner", "", ""},
        {"rst.Tag", "12", "12"},
        {"rst.Value", " 42 ", " 42 "},
        {"rst.Price", "12.3456", "12.3456"},
    };
    // Bands[0] in the table needs an item to resolve to.
    gauge->GetBands()->Add();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.path) + " = " + c.text);
        SetPropText(form.get(), c.path, c.text);
        EXPECT_EQ(GetPropText(form.get(), c.path), c.readBack);
    }
}

TEST_F(Properties, BadTextRaisesAndLeavesTheValue) {
    struct Case {
        const char* path;
        const char* text;
        const char* message;
    };
    // Messages quote the refused text or name the limit it broke: 3000000000 is a valid number but
    // above 2147483647. In the set, shLight is valid, yet the one bad element rejects the whole
    // text.
    const Case cases[] = {
        {"rst.Width", "12a", "'12a' is not a valid integer value"},
        {"rst.Width", "", "'' is not a valid integer value"},
        {"rst.Width", "3000000000", "Value must be between -2147483648 and 2147483647"},
        {"rst.Shade", "shBright", "Invalid property element: shBright"},
        {"rst.Shades", "[shLight,shBright]", "Invalid property element: shBright"},
        {"rst.ZoomFactor", "1,5", "'1,5' is not a valid floating point value"},
        {"rst.Mark", "", "'' is not a single character"},
        {"rst.Partner", "pnlRight", "Component 'pnlRight' not found"},
        {"rst.Pen", "x", "An object that is not a component has no text form"},
        {"rst.Bands", "x", "An object that is not a component has no text form"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // Dropping four characters removes "rst." and leaves the property name. Reading Pen or
        // Bands as text would itself raise, so object properties get an empty string here and the
        // comparison below is skipped for them.
        const std::string before = GetPropInfo(gauge, std::string_view(c.path).substr(4))->Kind() == tkClass
                                       ? std::string()
                                       : GetPropText(form.get(), c.path);
        try {
            SetPropText(form.get(), c.path, c.text);
            ADD_FAILURE() << "no exception";
        } catch (const Exception& error) {
            EXPECT_EQ(error.GetMessage(), c.message);
        }
        if (!before.empty()) {
            EXPECT_EQ(GetPropText(form.get(), c.path), before);
        }
    }
}

TEST_F(Properties, PathsThatDoNotResolve) {
    // The failures differ: an unknown property or component, a path that ends at an object instead
    // of a property, an empty part, an index that is out of range or no number, and a step into an
    // integer.
    const char* paths[] = {
        "rst.Missing",        "pnlRight.Width",  "rst",          "",          "rst.Bands[1].Width",
        "rst.Bands[x].Width", "rst.Width.Color", "rst.Bands[0]", "rst..Width"};
    // With one band, Bands[1] fails for its index and not because the collection is empty.
    gauge->GetBands()->Add();
    for (const char* path : paths) {
        SCOPED_TRACE(path);
        // The same failure shows in two ways: FindPropPath returns a result that tests false, and
        // ResolvePropPath throws.
        EXPECT_FALSE(FindPropPath(form.get(), path));
        EXPECT_THROW(ResolvePropPath(form.get(), path), EPropertyError);
    }
    // Instance is the object that holds the final property, here the second gauge and not the
    // form.
    EXPECT_EQ(FindPropPath(form.get(), "pnlLeft.Width").Instance, other);
}

TEST_F(Properties, TypedAccessChecksKindAndRange) {
    const TPropInfo* width = GetPropInfo(gauge, "Width");
    width->SetOrd(gauge, 42);
    EXPECT_EQ(gauge->GetWidth(), 42);
    // The accessor must fit the property's kind: an integer is not converted for SetFloat or
    // GetStr.
    EXPECT_THROW(width->SetFloat(gauge, 1.0), EPropertyError);
    EXPECT_THROW(width->GetStr(gauge), EPropertyError);

    const TPropInfo* shade = GetPropInfo(gauge, "Shade");
    shade->SetOrd(gauge, shDark);
    EXPECT_EQ(gauge->GetShade(), shDark);
    // The highest enumerator is shDark with 2, so 3 has no name. The refused value leaves the
    // shade unchanged.
    EXPECT_THROW(shade->SetOrd(gauge, 3), EPropertyConvertError);
    EXPECT_EQ(gauge->GetShade(), shDark);

    const TPropInfo* shades = GetPropInfo(gauge, "Shades");
    // A set travels as a bit mask with one bit for each enumerator: 0b101 has bits 0 and 2,
    // shLight and shDark. Bit 3 in 0b1000 belongs to none and is refused.
    shades->SetOrd(gauge, 0b101);
    EXPECT_EQ(gauge->GetShades(), (TShades{shLight, shDark}));
    EXPECT_THROW(shades->SetOrd(gauge, 0b1000), EPropertyConvertError);

    const TPropInfo* partner = GetPropInfo(gauge, "Partner");
    partner->SetObject(gauge, other);
    EXPECT_EQ(gauge->GetPartner(), other);
    // The form is a TComponent but not a TGauge, so it does not fit the property's class, and the
    // earlier partner stays.
    EXPECT_THROW(partner->SetObject(gauge, form.get()), EPropertyConvertError);
    EXPECT_EQ(partner->GetObject(gauge), other);

    // Pen has no setter, so even null is refused, with the error for misuse and not the one for a
    // bad value.
    EXPECT_THROW(GetPropInfo(gauge, "Pen")->SetObject(gauge, nullptr), EPropertyError);

    const TPropInfo* value = GetPropInfo(gauge, "Value");
    value->SetVariant(gauge, Null);
    EXPECT_TRUE(gauge->GetValue().IsNull());
    // Text given to a variant is stored as a string; "7" does not turn into a number.
    SetPropText(form.get(), "rst.Value", "7");
    EXPECT_EQ(gauge->GetValue().VarType(), varString);
    GetPropInfo(gauge, "Price")->SetFloat(gauge, 2.5);
    // Currency counts ten-thousandths: 2.5 times 10000 is 25000.
    EXPECT_EQ(gauge->GetPrice().Scaled, 25000);
    TComponent stranger(nullptr);
    // The object is checked as well: a plain TComponent does not have the gauge's Width.
    EXPECT_THROW(width->GetOrd(&stranger), EPropertyError);
}

TEST_F(Properties, DescendantsInheritAndMayRedeclare) {
    auto* big = new TBigGauge(form.get());
    std::vector<std::string> names;
    for (const TPropInfo* info : GetPropList(TBigGauge::StaticClass()))
        names.push_back(info->Name());
    // Ancestors come first, with Name and Tag at the front. The redeclared Width keeps its
    // inherited place and is listed once, and the new Depth goes to the end.
    const std::vector<std::string> expected{"Name",       "Tag",   "Width", "Mark",    "Shade", "Shades",
                                            "ZoomFactor", "Ratio", "Text",  "Checked", "Total", "Pen",
                                            "Partner",    "Bands", "Value", "Price",   "Depth"};
    EXPECT_EQ(names, expected);
    GetPropInfo(big, "Width")->SetOrd(big, 10);
    // The descendant's setter doubled the 10, so its declaration hides the inherited one.
    EXPECT_EQ(big->GetWidth(), 20);

    std::vector<std::string> classNames;
    for (const TPropInfo* info : GetPropList(TGauge::StaticClass(), {tkClass}))
        classNames.push_back(info->Name());
    EXPECT_EQ(classNames, (std::vector<std::string>{"Pen", "Partner", "Bands"}));
}

TEST_F(Properties, ReferencesToAnotherOwnerAreQualified) {
    std::unique_ptr<TComponent, TObjectFree> module(new TComponent(nullptr));
    module->SetName("DMain");
    auto* remote = new TGauge(module.get());
    remote->SetName("qryRoster");
    // The lookup supplies the component for the first part of a dotted name. It captures the
    // module by reference, so it must be withdrawn before the module is destroyed.
    SetFindGlobalComponent([&](std::string_view name) -> TComponent* {
        return SameText(name, "DMain") ? module.get() : nullptr;
    });
    SetPropText(form.get(), "rst.Partner", "DMain.qryRoster");
    EXPECT_EQ(gauge->GetPartner(), remote);
    // The remote gauge has another owner than the form, so its text carries that owner's name; a
    // sibling such as pnlLeft is written without one.
    EXPECT_EQ(GetPropText(form.get(), "rst.Partner"), "DMain.qryRoster");
    // The hook is global, and left in place it would reach into later tests with a reference to a
    // dead variable.
    SetFindGlobalComponent(nullptr);
}

TEST(ClassRegistry, FindsRegisteredClassesAndCreatesComponents) {
    class TProbe : public TComponent {
        TL_CLASS(TProbe, TComponent)
        using TComponent::TComponent;
    };
    RegisterClasses<TProbe, TPersistent>();
    // Registering the same class a second time is accepted; the impostor below fails because
    // another class already has the name.
    RegisterClass<TProbe>();
    EXPECT_EQ(FindClass("tprobe"), TProbe::StaticClass());
    EXPECT_EQ(GetClass("TPersistent"), TPersistent::StaticClass());
    // GetClass answers an unknown name with null, while FindClass throws.
    EXPECT_EQ(GetClass("TNothing"), nullptr);
    try {
        FindClass("TNothing");
        ADD_FAILURE() << "no exception";
    } catch (const EClassNotFound& error) {
        EXPECT_EQ(error.GetMessage(), "Class TNothing not found");
    }

    const TComponentClass probeClass = GetComponentClass("TProbe");
    ASSERT_TRUE(probeClass);
    std::unique_ptr<TComponent, TObjectFree> owner(new TComponent(nullptr));
    TComponent* made = probeClass.Create(owner.get());
    EXPECT_EQ(made->ClassName(), "TProbe");
    EXPECT_EQ(made->GetOwner(), owner.get());
    // TPersistent is registered but is not a component, so there is no component class to return.
    EXPECT_FALSE(GetComponentClass("TPersistent"));

    class TImpostor : public TComponent {
        // Gives the name TProbe to a different class, which is what provokes the clash.
        TL_CLASS(TProbe, TComponent)
        using TComponent::TComponent;
    };
    EXPECT_THROW(RegisterClass<TImpostor>(), EFilerError);
    // The registry outlives the test, so both classes are taken out again.
    UnRegisterClass(TProbe::StaticClass());
    UnRegisterClass(TPersistent::StaticClass());
    EXPECT_EQ(GetClass("TProbe"), nullptr);
}
