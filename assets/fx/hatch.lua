-- Sparkles over a hatched egg: grows a ring of glints that pulse with pulse.xml and a burst of sparkle
-- streams, both as child effects.

CreateFx( { spec = "hatchglint.lua", x = 0, y = -10, layer = 1 } )
CreateFx( { spec = "hatchburst.lua", x = 0, y = 0, layer = 0 } )
