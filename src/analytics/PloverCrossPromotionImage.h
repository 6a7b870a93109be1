#pragma once

#include "analytics/PloverCrossPromotion.h"
#include "engine/Object.h"

namespace engine {
class Image;
class Node;
}  // namespace engine

// An interface element showing one promotion picture: it registers with the service when it
// starts and, once a promotion has loaded, shows its companion object and puts the picture into its
// target image. Pressing it opens the promoted link.
class PloverCrossPromotionImage : public engine::Behaviour, public IPloverCrossPromotionObserver {
public:
    PloverXPMSource Source = PloverXPMSource::Banner;
    engine::Weak<engine::Node> companion;  // shown only while a promotion runs (optional)
    engine::Weak<engine::Image> TargetImage;

    void Start() override;
    void SetImage() override;
    void OnPressDownloadButton();
};
