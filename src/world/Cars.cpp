#include "world/Cars.h"

#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Resources.h"

namespace rc::world {

namespace {

// The car body with its four wheel mounts. Bodies, wheels and the driving components are added
// here as the vehicle modules arrive; until then the car is a placed object the game can find.
GameObject* CarTemplate(int number) {
    GameObject* car = GameObject::Create("Car" + std::to_string(number));
    car->setLayer(8);
    const char* wheels[] = {"WheelFL", "WheelFR", "WheelRL", "WheelRR"};
    const Vector3 mounts[] = {{-0.8f, 0.35f, 1.3f}, {0.8f, 0.35f, 1.3f}, {-0.8f, 0.35f, -1.3f}, {0.8f, 0.35f, -1.3f}};
    for (int i = 0; i < 4; ++i) {
        GameObject* w = GameObject::Create(wheels[i], car);
        w->transform().setLocalPosition(mounts[i]);
    }
    return car;
}

}  // namespace

void RegisterCars() {
    for (int n = 1; n <= kCarCount; ++n)
        Resources::RegisterTemplate("car/Car" + std::to_string(n), [n] { return CarTemplate(n); });
}

}  // namespace rc::world
