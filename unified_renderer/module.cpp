// placeholder until the layer's first module lands
