/*
 * Defines a host parameter and converts its value between real, normalised and display forms. Each
 * typed initialiser sets its own fields and then calls Init, which orders the range and constrains
 * the default. Set stores values through Constrain, so they land on the step grid and inside the
 * range. GetJSON serialises the definition for the page.
 */
#include "platform/framework/IParam.h"

#include "platform/framework/PageScripts.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include <nlohmann/json.hpp>

void IParam::Init(EParamType type, const char* name, double defaultVal, double minVal, double maxVal, double step,
                  const char* label, int flags, const char* group)
{
    mType = type;
    mName = name;
    mLabel = label ? label : "";
    mGroup = group ? group : "";
    // Swapped bounds are put in order, so InitDouble with min 10 and max 0 gives the range 0 to
    // 10.
    mMin = std::min(minVal, maxVal);
    mMax = std::max(minVal, maxVal);
    mStep = step;
    mFlags = flags;
    // Constrained only after the range and flags are set, since Constrain reads both.
    mDefault = Constrain(defaultVal);
    mValue.store(mDefault);
}

void IParam::InitDouble(const char* name, double defaultVal, double minVal, double maxVal, double step,
                        const char* label, int flags, const char* group, EShape shape, int unit,
                        DisplayFunc displayFunc)
{
    mShape = shape;
    mUnit = unit;
    mDisplayFunc = std::move(displayFunc);
    Init(kTypeDouble, name, defaultVal, minVal, maxVal, step, label, flags, group);
}

void IParam::InitEnum(const char* name, int defaultVal, int nEnums, const char* label, int flags, const char* group,
                      std::initializer_list<const char*> texts)
{
    mDisplayTexts.clear();
    int value = 0;
    for (const char* text : texts) {
        // Texts are numbered from 0 in the order given, whatever nEnums says.
        mDisplayTexts.emplace_back(static_cast<double>(value++), text);
    }
    // An nEnums below 1 still yields the range 0 to 0.
    Init(kTypeEnum, name, defaultVal, 0.0, static_cast<double>(std::max(1, nEnums) - 1), 1.0, label,
         flags | kFlagStepped, group);
}

void IParam::InitBool(const char* name, bool defaultVal, const char* label, int flags, const char* group,
                      const char* offText, const char* onText)
{
    mDisplayTexts = {{0.0, offText}, {1.0, onText}};
    Init(kTypeBool, name, defaultVal ? 1.0 : 0.0, 0.0, 1.0, 1.0, label, flags | kFlagStepped, group);
}

double IParam::Constrain(double value) const
{
    if (GetStepped() && mStep > 0.0) {
        // Rounding happens before clamping and on multiples of the step counted from 0, not from
        // the minimum: with step 0.5, 1.3 becomes 1.5.
        value = std::round(value / mStep) * mStep;
    }
    value = std::max(value, mMin);
    return std::min(value, mMax);
}

bool IParam::Set(double value)
{
    if (std::isnan(value)) {
        return false;
    }
    const double constrained = Constrain(value);
    // One exchange, so that of two threads setting the same value only the first sees a change.
    return mValue.exchange(constrained) != constrained;
}

double IParam::ToNormalized(double value) const
{
    // A range of a single value maps to 0.
    if (mMax <= mMin) {
        return 0.0;
    }
    return std::clamp((value - mMin) / (mMax - mMin), 0.0, 1.0);
}

double IParam::FromNormalized(double normalized) const
{
    // NaN is returned as it came, so SetNormalized hands it to Set, which refuses it.
    if (std::isnan(normalized)) {
        return normalized;
    }
    return mMin + std::clamp(normalized, 0.0, 1.0) * (mMax - mMin);
}

const char* IParam::GetDisplayText(double value) const
{
    for (const auto& [textValue, text] : mDisplayTexts) {
        // The value is rounded first, so 0.6 finds the text of 1.
        if (textValue == std::round(value)) {
            return text.c_str();
        }
    }
    return nullptr;
}

std::string IParam::GetDisplay(double value) const
{
    if (const char* text = GetDisplayText(value)) {
        return text;
    }
    std::string display;
    if (mDisplayFunc) {
        // The display function fills display in place.
        mDisplayFunc(value, display);
        return display;
    }
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.1f", value);
    return buffer;
}

std::string IParam::GetJSON(int idx) const
{
    // The names follow EParamType's order, with kTypeDouble named float.
    static constexpr const char* kTypeNames[] = {"none", "bool", "int", "enum", "float"};
    // A value that has display text goes out with an empty label.
    const char* label = GetDisplayText(Value()) ? "" : GetLabel();
    // Six decimals with a point under every process locale (printf's %f would follow it).
    const auto number = [](double value) { return FormatFixedSixDecimals(value).value_or("0.000000"); };
    const std::string numbers = "\"min\":" + number(mMin) + ",\"max\":" + number(mMax) + ",\"default\":" +
                                number(mDefault) + ",\"step\":" + number(mStep);
    return "{\"id\":" + std::to_string(idx) + ",\"name\":" + nlohmann::json(mName).dump() + ",\"type\":\"" +
           kTypeNames[mType] + "\"," + numbers + ",\"rate\":\"control\",\"displayType\":" +
           std::to_string(static_cast<int>(mShape)) + ",\"label\":" + nlohmann::json(label).dump() + "}";
}
