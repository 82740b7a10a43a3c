-- A villager has something to tell the player: golden glints swirl inside the marker's bubble.

pAge = Allocate( 1 )
SetNumParticles( 40 )
SetTexture( "spark.png" )
SetBlendMode( kBlendAdditiveAlpha )

pPosition:Init( f2dRotation( fOpenCycle( 0, 6.2831853, 8 ) ) * 9 )
pScale:Init( fRange( 0.3, 0.6 ) )
pColor:Init( Color( 1, 0.85, 0.3, 1 ) )

pAge:Anim( pAge + fTimeScale( 1 ) )
pColor:Anim( fAlpha( pColor, fFade( pAge, 0, 0.3, 1, 0.4, 0 ) ) )
Anim( fExpire( fLess( 0.9, pAge ) ) )

local rate = NewParticleGenerator()
function Update( seconds )
	CreateParticles( rate( 14, seconds * 1000 ) )
end
