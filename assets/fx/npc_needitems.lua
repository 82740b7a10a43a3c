-- A villager still waits for items: a slow red glow beats inside the marker's bubble.

pAge = Allocate( 1 )
SetNumParticles( 12 )
SetTexture( "spark.png" )
SetBlendMode( kBlendNormal )

pPosition:Init( dLocus )
pScale:Init( fRange( 0.8, 1.0 ) )
pColor:Init( Color( 1, 0.35, 0.3, 1 ) )

pAge:Anim( pAge + fTimeScale( 1 ) )
pColor:Anim( fAlpha( pColor, fFade( pAge, 0, 0.6, 0.8, 0.6, 0 ) ) )
Anim( fExpire( fLess( 1.2, pAge ) ) )

local rate = NewParticleGenerator()
function Update( seconds )
	CreateParticles( rate( 2, seconds * 1000 ) )
end
