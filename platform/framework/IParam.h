#pragma once

#include <atomic>
#include <functional>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

// One host parameter: its definition, its value (stored atomically, so any thread may read or set it whole)
// and the conversions between real, normalised and display forms.
class IParam {
public:
    enum EParamType { kTypeNone, kTypeBool, kTypeInt, kTypeEnum, kTypeDouble };

    // Every parameter of this framework maps linearly between its range and 0..1.
    enum EShape { ShapeLinear };

    enum EFlags {
        kFlagsNone = 0,
        kFlagCannotAutomate = 0x1,
        kFlagStepped = 0x2,
    };

    using DisplayFunc = std::function<void(double value, std::string& display)>;

    IParam() = default;
    IParam(const IParam&) = delete;
    IParam& operator=(const IParam&) = delete;

    void InitDouble(const char* name, double defaultVal, double minVal, double maxVal, double step,
                    const char* label = "", int flags = 0, const char* group = "", EShape shape = ShapeLinear,
                    int unit = 0, DisplayFunc displayFunc = nullptr);
    void InitEnum(const char* name, int defaultVal, int nEnums, const char* label, int flags, const char* group,
                  std::initializer_list<const char*> texts);
    void InitBool(const char* name, bool defaultVal, const char* label = "", int flags = 0, const char* group = "",
                  const char* offText = "off", const char* onText = "on");

    // Rounds to the step when stepped (halves away from zero), then clamps to the minimum, then the maximum.
    // A value that is not a number changes nothing. True when the stored value changed.
    bool Set(double value);
    bool SetNormalized(double normalized) { return Set(FromNormalized(normalized)); }
    void SetToDefault() { Set(mDefault); }

    // What Set would store, without storing it.
    double Constrain(double value) const;

    double Value() const { return mValue.load(); }
    bool Bool() const { return Value() >= 0.5; }
    int Int() const { return static_cast<int>(Value()); }
    double GetNormalized() const { return ToNormalized(Value()); }
    double ToNormalized(double value) const;
    double FromNormalized(double normalized) const;

    const char* GetName() const { return mName.c_str(); }
    const char* GetLabel() const { return mLabel.c_str(); }
    const char* GetGroup() const { return mGroup.c_str(); }
    EParamType Type() const { return mType; }
    double GetMin() const { return mMin; }
    double GetMax() const { return mMax; }
    double GetDefault() const { return mDefault; }
    double GetStep() const { return mStep; }
    int GetFlags() const { return mFlags; }
    int GetUnit() const { return mUnit; }
    EShape GetShape() const { return mShape; }
    bool GetStepped() const { return (mFlags & kFlagStepped) != 0; }

    int NDisplayTexts() const { return static_cast<int>(mDisplayTexts.size()); }
    // The display text for a value, or nullptr when the value has none.
    const char* GetDisplayText(double value) const;
    // The value as the host shows it: its display text, else its display function, else the number.
    std::string GetDisplay(double value) const;

    // The description as JSON text: id, name, type, range, default and step (six decimals), rate, shape, label.
    std::string GetJSON(int idx) const;

private:
    void Init(EParamType type, const char* name, double defaultVal, double minVal, double maxVal, double step,
              const char* label, int flags, const char* group);

    EParamType mType = kTypeNone;
    std::string mName;
    std::string mLabel;
    std::string mGroup;
    double mMin = 0.0;
    double mMax = 1.0;
    double mDefault = 0.0;
    double mStep = 1.0;
    int mFlags = 0;
    int mUnit = 0;
    EShape mShape = ShapeLinear;
    DisplayFunc mDisplayFunc;
    std::vector<std::pair<double, std::string>> mDisplayTexts;
    std::atomic<double> mValue{0.0};
};
