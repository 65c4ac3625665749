#include "diagnostics/ExampleClass.h"

#include "core/Log.h"
#include "core/SceneObject.h"
#include "render/Mesh.h"
#include "render/MeshRenderer.h"

void ExampleClass::onStart() {
    eng::SceneObject* self = object();
    const std::vector<eng::MeshHolder*> holders = self->getComponentsInTree<eng::MeshHolder>();
    // Each piece is placed in this object's own space, so the merged mesh, drawn with this
    // object's transform, stays exactly where the pieces were.
    const eng::Mat4 toSelf = self->worldToLocal();
    std::vector<eng::MeshMergeEntry> entries;
    for (eng::MeshHolder* h : holders) entries.push_back({h->mesh(), -1, toSelf * h->object()->localToWorld()});
    for (eng::MeshHolder* h : holders) h->object()->setActive(false);
    std::vector<std::string> skipped;
    eng::MeshPtr merged = eng::mergeMeshes(entries, {}, &skipped);
    for (const std::string& s : skipped) eng::log().warning("ExampleClass on \"" + self->path() + "\": skipped " + s);
    eng::MeshHolder* own = self->getComponent<eng::MeshHolder>();
    if (!own) own = self->addComponent<eng::MeshHolder>();
    own->setMesh(merged);
    self->setActive(true);
}
