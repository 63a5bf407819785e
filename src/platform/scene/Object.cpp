/*
 * Gives each object a process-wide id and a life record that can outlive it.
 */
#include "platform/scene/Object.h"

namespace engine {

namespace {
int g_nextInstanceId = 1;
}

Object::Object() : m_life(std::make_shared<ObjectLife>()), m_instanceId(g_nextInstanceId++) { m_life->object = this; }

Object::~Object() { m_life->object = nullptr; }

}  // namespace engine
