#pragma once

#include "engine/Behaviour.h"

// Stands in for the start-up object of the "FirstLoad" scene until the table synchronisation
// exists: on its first frame it shows the home screen.
class FirstLoadStart : public engine::Behaviour {
public:
    void Start() override;
};
