#pragma once

#include "platform/aax/AaxInterfaces.h"
#include "platform/framework/IPlugAAX.h"

#include <memory>

// The framework's effect-parameters object: what the AAX host holds for one plug-in instance. The host deletes
// it to release the instance, which goes with it.
class AAX_CIPlugParameters final : public AAX_IEffectParameters {
public:
    explicit AAX_CIPlugParameters(std::unique_ptr<IPlugAAX> plugin) : plugin_(std::move(plugin)) {}

    IPlugAAX& Plugin() { return *plugin_; }

private:
    std::unique_ptr<IPlugAAX> plugin_;
};
