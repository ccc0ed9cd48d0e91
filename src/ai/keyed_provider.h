#pragma once

#include <string>
#include <string_view>
#include <utility>

#include "ai/provider.h"
#include "ai/service.h"

namespace tandrel::ai {

// What the providers of the hosted services hold: the API key, the model (the service's default
// when none was configured) and where their requests go.
class KeyedProvider : public AiProvider {
public:
    const std::string& api_key() const { return api_key_; }
    const std::string& model() const { return model_; }

protected:
    KeyedProvider(std::string api_key, std::string model, std::string_view default_model,
                  ServiceTarget target)
        : api_key_(std::move(api_key)),
          model_(model.empty() ? std::string(default_model) : std::move(model)),
          target_(std::move(target)) {}

    std::string api_key_;
    std::string model_;
    ServiceTarget target_;
};

}  // namespace tandrel::ai
