/*
 * Links one picture element to the shared promotion service: Start registers it, the service calls
 * back through SetImage when there is a picture to show, and a press goes back to the service with
 * the element's Source.
 */
#include "analytics/PloverCrossPromotionImage.h"

#include "engine/Image.h"
#include "engine/Node.h"

void PloverCrossPromotionImage::Start() {
    PloverCrossPromotion* service = PloverCrossPromotion::Instance();
    // Shown at once when a promotion is already known; otherwise it stays as it was built.
    if (engine::Node* c = companion.Get(); c && service && service->IsEnable()) c->SetActive(true);
    // Registration is needed even if the companion was just shown, because only SetImage assigns
    // the sprite.
    if (service) service->AddObserver(*this);
}

void PloverCrossPromotionImage::SetImage() {
    PloverCrossPromotion* service = PloverCrossPromotion::Instance();
    if (!service) return;
    if (engine::Node* c = companion.Get()) c->SetActive(true);
    if (engine::Image* image = TargetImage.Get()) image->SetSprite(service->GetTexture(Source));
}

void PloverCrossPromotionImage::OnPressDownloadButton() {
    if (PloverCrossPromotion* service = PloverCrossPromotion::Instance()) service->OnPressBanner(Source);
}
