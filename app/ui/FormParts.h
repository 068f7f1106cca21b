// Controls a form makes where its design puts them: named (the form storage and the tests find them
// by name), in their parent, at their bounds or with their alignment.
#pragma once

#include "platform/forms/Controls.h"

#include <string>

template <typename T> T* Make(TComponent* owner, const std::string& name) {
    auto* component = new T(owner);
    component->SetName(name);
    return component;
}

template <typename T>
T* Place(TComponent* owner, TWinControl* parent, const std::string& name, int left, int top, int width,
         int height) {
    auto* control = Make<T>(owner, name);
    control->SetParent(parent);
    control->SetBounds(left, top, width, height);
    return control;
}

template <typename T>
T* Place(TComponent* owner, TWinControl* parent, const std::string& name, TAlign align) {
    auto* control = Make<T>(owner, name);
    control->SetParent(parent);
    control->SetAlign(align);
    return control;
}
